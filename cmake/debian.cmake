# `cpack` in a build directory turns the install rules into two Debian packages, one per
# install component: termdemo (the program) and libtermdemo-console-dev (the console
# library for other programs). tools/build-deb makes them the way Debian builds packages,
# with the compiler and linker flags of dpkg-buildflags; debian-files.cmake adds what
# Debian asks of every package beyond the installed files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME termdemo)
set(CPACK_PACKAGE_VENDOR "the termdemo developers")
set(TERMDEMO_PACKAGE_MAINTAINER "termdemo maintainers <maintainers@termdemo.example.org>"
    CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TERMDEMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME termdemo)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "menu of demonstrations of text-mode terminal operations\n"
    "termdemo shows a ten-line menu of nine demonstrations of text-mode terminal\n"
    "operations on an ANSI terminal: deleting a row, placing text, intensity and\n"
    "colours, the cursor position, output confined to a window, reading numbers and\n"
    "reading keys. A digit and Enter runs one, 0 and Enter quits.")

# Static libraries, headers and build files only: nothing is needed to install them, and
# what links them needs a C++20 compiler, whichever the user has.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtermdemo-console-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "console library of termdemo: windows, colours and keys on an ANSI terminal\n"
    "The console library that the termdemo program is built on, for programs of\n"
    "their own: windows, cursor moves, colours and intensity, line input with\n"
    "echo and editing, single keys with their escape sequences decoded, and a\n"
    "plain-text mode when output is no terminal, over a small runtime of text\n"
    "streams, an exit chain that gives the terminal back, and a runtime error\n"
    "report.\n"
    ".\n"
    "This package holds the static libraries, their C++20 headers, a CMake\n"
    "package (find_package(termdemo)) and a pkg-config file (termdemo-console).")
foreach(component IN ITEMS PROGRAM DEVELOPMENT)
  string(JOIN "" CPACK_COMPONENT_${component}_DESCRIPTION
         ${CPACK_COMPONENT_${component}_DESCRIPTION})
endforeach()

# Read by debian-files.cmake, which runs in cpack.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-files.cmake)
set(CPACK_TERMDEMO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TERMDEMO_RELEASE_DATE ${TERMDEMO_RELEASE_DATE})
set(CPACK_TERMDEMO_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TERMDEMO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(CPACK_TERMDEMO_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_TERMDEMO_STRIP ${CMAKE_STRIP})
include(CPack)
