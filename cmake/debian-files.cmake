# Run by cpack in the staged tree of each package, before it builds them: what Debian asks
# of a package beyond the installed files, done as Debian's own packaging tools do it.
cmake_policy(VERSION 3.23)
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(source "${CPACK_TERMDEMO_SOURCE_DIR}")

function(run)
  execute_process(COMMAND ${ARGV} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# -n: no name or time stamp inside, so the same file compresses to the same bytes.
function(compress file)
  run(gzip -9nf "${file}")
endfunction()

# The copyright file, in Debian's machine-readable form, says what LICENSE says.
file(READ "${source}/LICENSE" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n(.*)" found "${licence}")
if(NOT found)
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) \" line before the terms")
endif()
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(READ "${source}/cmake/copyright" copyright)
string(CONFIGURE "${copyright}" copyright @ONLY)

# As dpkg-buildpackage does with its changelog's date: the changelog entry and every file
# in the packages dated with the release, so the same build makes the same bytes.
execute_process(COMMAND date -u -R -d "${CPACK_TERMDEMO_RELEASE_DATE}" OUTPUT_VARIABLE date
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND date -u -d "${CPACK_TERMDEMO_RELEASE_DATE}" +%s
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(root "${stage}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  set(docdir "${root}/${CPACK_TERMDEMO_DOCDIR}/${package}")

  # As dh_strip does: no debug information, no .comment section with the compiler's name.
  file(GLOB programs "${root}/bin/*")
  foreach(program IN LISTS programs)
    run(${CPACK_TERMDEMO_STRIP} --remove-section=.comment --remove-section=.note "${program}")
  endforeach()
  file(GLOB_RECURSE archives "${root}/${CPACK_TERMDEMO_LIBDIR}/*.a")
  foreach(archive IN LISTS archives)
    run(${CPACK_TERMDEMO_STRIP} --strip-debug --remove-section=.comment --remove-section=.note
        --enable-deterministic-archives "${archive}")
  endforeach()

  # Each package's documentation in a directory of its name. LICENSE goes: the copyright
  # file holds it. NEWS.md is the upstream changelog, which Debian names changelog.
  set(installed_docs "${root}/${CPACK_TERMDEMO_DOCDIR}/${CPACK_PACKAGE_NAME}")
  if(EXISTS "${installed_docs}" AND NOT installed_docs STREQUAL docdir)
    file(RENAME "${installed_docs}" "${docdir}")
  endif()
  file(REMOVE "${docdir}/LICENSE")
  if(EXISTS "${docdir}/NEWS.md")
    file(RENAME "${docdir}/NEWS.md" "${docdir}/changelog")
  endif()
  file(WRITE "${docdir}/copyright" "${copyright}")
  file(WRITE "${docdir}/changelog.Debian"
       "${package} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
       "  * Packaged from the ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION} sources.\n\n"
       " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")

  # As dh_compress does: man pages, changelogs and documents over 4 KiB.
  file(GLOB pages "${root}/${CPACK_TERMDEMO_MANDIR}/man*/*.[0-9]")
  file(GLOB_RECURSE docs "${docdir}/*")
  foreach(file IN LISTS pages docs)
    file(SIZE "${file}" size)
    if(file IN_LIST pages OR file MATCHES "/changelog[^/]*$" OR
       (size GREATER 4096 AND NOT file MATCHES "/copyright$"))
      compress("${file}")
    endif()
  endforeach()

  set(overrides "${source}/cmake/${package}.lintian-overrides")
  if(EXISTS "${overrides}")
    file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
    file(COPY_FILE "${overrides}" "${root}/share/lintian/overrides/${package}")
  endif()
endforeach()
