# What `cmake --install` puts where, in two components, which are also the two Debian
# packages: "program" (the program, its man page, its documentation and licence) and
# "development" (the console library: headers, static libraries, the CMake package and
# the pkg-config file). The libraries' own rules name their component where they install.
include(CMakePackageConfigHelpers)

install(FILES ${TERMDEMO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md
              ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# Beside the README, so that its links to them still lead somewhere.
install(FILES ${PROJECT_SOURCE_DIR}/docs/behaviour.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/docs/library.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT development)
# The example programs with their CMake project and Makefile, to copy and build.
set(termdemo_examples CMakeLists.txt Makefile greet.cpp marker.cpp menu.cpp logview.cpp form.cpp)
list(TRANSFORM termdemo_examples PREPEND ${PROJECT_SOURCE_DIR}/examples/)
install(FILES ${termdemo_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT development)

# The package config that lets another project use the installed console library:
#   find_package(termdemo CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE termdemo::console)
set(termdemo_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/termdemo)
install(EXPORT termdemoTargets NAMESPACE termdemo:: DESTINATION ${termdemo_config_dir}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/termdemoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/termdemoConfig.cmake
                              INSTALL_DESTINATION ${termdemo_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/termdemoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/termdemoConfig.cmake
              ${PROJECT_BINARY_DIR}/termdemoConfigVersion.cmake
        DESTINATION ${termdemo_config_dir} COMPONENT development)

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
  configure_file(${CMAKE_CURRENT_LIST_DIR}/termdemo-console.pc.in ${termdemo_pc} @ONLY)"
  COMPONENT development)
install(FILES ${termdemo_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

# Every file that carries the version takes it from project() and TERMDEMO_RELEASE_DATE;
# NEWS.md is written by hand, so this test holds it, and what was made, to them.
if(TERMDEMO_TESTS)
  add_test(NAME version_agrees
           COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DDATE=${TERMDEMO_RELEASE_DATE}
                   -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DPAGE=${TERMDEMO_MAN_PAGE}
                   -DCONFIG_VERSION=${PROJECT_BINARY_DIR}/termdemoConfigVersion.cmake
                   -DCPACK_CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
                   -P ${CMAKE_CURRENT_LIST_DIR}/check-version.cmake)
endif()
