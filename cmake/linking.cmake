# How the program (and the test probe that stands for it) is linked.
#
# TERMDEMO_STATIC_RUNTIME (on): the C++ runtime (libstdc++, libgcc) is linked into the
#   program. Start-up then skips loading and relocating libstdc++.so, which took most of a
#   short run's instructions, and the shared library's pages leave the resident set. Cost:
#   a larger file, and a libstdc++ security fix reaches the program only when it is built
#   again.
# TERMDEMO_STATIC_PIE (off): the C library as well, as a static position-independent
#   executable: no dynamic loader at all. Cost: a larger file still, and a fix to glibc too
#   needs a rebuild.
#
# Either way the project's own code gets a section of its own (own-code.ld), so the runtime
# error report names only its frames, never the libraries' linked in with it. Builds with
# sanitizers keep the shared runtimes, which the sanitizers' own libraries expect.
#
# Either way too, the link leaves out the functions and data nothing calls or reads, ours
# and the C++ runtime's (-ffunction-sections -fdata-sections, --gc-sections): about 30 %
# less file, fewer imported symbols and fewer relocations at start-up.
option(TERMDEMO_STATIC_RUNTIME "Link the C++ runtime into the program" ON)
option(TERMDEMO_STATIC_PIE "Link the program as a static position-independent executable" OFF)

set(termdemo_link_targets termdemo runtime_probe)

if(TERMDEMO_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  if(TERMDEMO_STATIC_PIE)
    message(FATAL_ERROR "TERMDEMO_STATIC_PIE does not go with the sanitizers")
  endif()
  return()
endif()

include(CheckLinkerFlag)
if(TERMDEMO_STATIC_PIE)
  check_linker_flag(CXX -static-pie TERMDEMO_LINKER_TAKES_STATIC_PIE)
  if(NOT TERMDEMO_LINKER_TAKES_STATIC_PIE)
    message(FATAL_ERROR "TERMDEMO_STATIC_PIE: this toolchain cannot link a static PIE "
                        "(it needs the C library's static archives, libc.a)")
  endif()
  set(termdemo_link_options -static-pie)
  # Every object in it must be position-independent, whatever the compiler's default.
  foreach(target IN ITEMS runtime console demos ${termdemo_link_targets})
    if(TARGET ${target})
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -fPIE)
    endif()
  endforeach()
elseif(TERMDEMO_STATIC_RUNTIME)
  check_linker_flag(CXX -static-libstdc++ TERMDEMO_LINKER_TAKES_STATIC_LIBSTDCXX)
  if(NOT TERMDEMO_LINKER_TAKES_STATIC_LIBSTDCXX)
    message(WARNING "No static C++ runtime (libstdc++.a) here: the program links it shared")
    return()
  endif()
  set(termdemo_link_options -static-libstdc++ -static-libgcc)
else()
  return()
endif()

set(own_code_script ${CMAKE_CURRENT_LIST_DIR}/own-code.ld)
check_linker_flag(CXX "-Wl,-T,${own_code_script}" TERMDEMO_LINKER_TAKES_OWN_CODE)
if(TERMDEMO_LINKER_TAKES_OWN_CODE)
  list(APPEND termdemo_link_options "-Wl,-T,${own_code_script}")
else()
  message(WARNING "The linker refuses ${own_code_script}: the runtime error report will "
                  "count the runtimes linked into the program as its own code")
endif()

check_linker_flag(CXX "-Wl,--gc-sections" TERMDEMO_LINKER_TAKES_GC_SECTIONS)
if(TERMDEMO_LINKER_TAKES_GC_SECTIONS)
  list(APPEND termdemo_link_options "-Wl,--gc-sections")
  # Each function and datum in a section of its own, so that the link can drop it alone.
  foreach(target IN ITEMS runtime console demos ${termdemo_link_targets})
    if(TARGET ${target})
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -ffunction-sections
                                                                   -fdata-sections)
    endif()
  endforeach()
endif()

foreach(target IN LISTS termdemo_link_targets)
  if(TARGET ${target})
    set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS ${termdemo_link_options})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${own_code_script})
  endif()
endforeach()
