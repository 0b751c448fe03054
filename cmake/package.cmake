# The package config that lets another project use the installed console library:
#   find_package(termdemo CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE termdemo::console)
include(CMakePackageConfigHelpers)

set(termdemo_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/termdemo)
install(EXPORT termdemoTargets NAMESPACE termdemo:: DESTINATION ${termdemo_config_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/termdemoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/termdemoConfig.cmake
                              INSTALL_DESTINATION ${termdemo_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/termdemoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/termdemoConfig.cmake
              ${PROJECT_BINARY_DIR}/termdemoConfigVersion.cmake
        DESTINATION ${termdemo_config_dir})
