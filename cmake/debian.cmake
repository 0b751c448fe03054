# `cpack -G DEB` in a build directory turns the install rules into a Debian package,
# termdemo_<version>-1_<architecture>.deb, for `apt-get install ./termdemo_*.deb`. The
# release-gcc preset's build is the one to package. What Debian asks of every package
# beyond the installed files is added to the staged tree by debian-files.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME termdemo)
set(CPACK_PACKAGE_VENDOR "the termdemo authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu of terminal demonstrations and their console library")
set(CPACK_PACKAGE_DESCRIPTION
    "termdemo shows a ten-line menu of nine demonstrations of text-mode terminal\n"
    "operations: deleting a row, placing text, intensity and colours, the cursor\n"
    "position, output confined to a window, reading numbers and reading keys.\n"
    ".\n"
    "The package also holds the console library the program is built on: static\n"
    "libraries, their headers, a CMake package and a pkg-config file.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(TERMDEMO_PACKAGE_MAINTAINER "termdemo maintainers <maintainers@termdemo.example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TERMDEMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A Debian binary holds no debug information.
set(CPACK_STRIP_FILES ON)

# Read by debian-files.cmake, which runs in cpack.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-files.cmake)
set(CPACK_TERMDEMO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_TERMDEMO_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TERMDEMO_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(CPack)
