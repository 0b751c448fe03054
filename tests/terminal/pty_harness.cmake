# The harness that runs a program on a pseudo-terminal and reads its screen through
# libvterm: included by the terminal tests and by the benchmarks, which build it themselves
# when the tests are off.
if(NOT TARGET pty_harness)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  add_library(pty_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_harness.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/vt_cell.cpp)
  target_include_directories(pty_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                                ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(pty_harness PUBLIC GTest::gtest test_support PRIVATE PkgConfig::VTERM)
endif()
