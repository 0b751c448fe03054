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

# The pkg-config file, for builds without CMake:
#   c++ -std=c++20 app.cpp $(pkg-config --cflags --libs termdemo-console)
# It names the prefix installed to, which only the install itself knows (--prefix, a
# staged install, cpack), so the install writes it.
set(termdemo_pc ${PROJECT_BINARY_DIR}/termdemo-console.pc)
install(CODE "
  set(pc_version ${PROJECT_VERSION})
  set(pc_console $<TARGET_FILE_BASE_NAME:console>)
  set(pc_runtime $<TARGET_FILE_BASE_NAME:runtime>)
  set(pc_libdir ${CMAKE_INSTALL_LIBDIR})
  set(pc_includedir ${CMAKE_INSTALL_INCLUDEDIR})
  cmake_path(ABSOLUTE_PATH pc_libdir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
  cmake_path(ABSOLUTE_PATH pc_includedir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/termdemo-console.pc.in ${termdemo_pc} @ONLY)")
install(FILES ${termdemo_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
