# The harness that runs a program on a pseudo-terminal and reads its screen through
# libvterm, in two layers: pty_session, without a test framework, for the bench and the
# tools too, and pty_harness, the terminal tests' GoogleTest layer over it. Included by
# the terminal tests and by the benchmarks, which build it themselves when the tests are
# off.
if(NOT TARGET pty_session)
  add_library(pty_session STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_session.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/screen_checks.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/termdemo_screen.cpp)
  target_include_directories(pty_session PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(pty_session PUBLIC test_support vt_screen)
endif()
if(NOT TARGET pty_harness AND TARGET GTest::gtest)
  add_library(pty_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_harness.cpp)
  target_link_libraries(pty_harness PUBLIC pty_session test_support_gtest GTest::gtest)
endif()
