# Run by cpack in the staged tree, before it builds the package: what Debian asks of every
# package beyond the installed files. The man pages compressed, and the copyright file
# and a changelog in the package's documentation directory.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_TERMDEMO_DOCDIR}")

# -n: no name or time stamp inside, so the same file compresses to the same bytes.
function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB pages "${root}/${CPACK_TERMDEMO_MANDIR}/man*/*.[0-9]")
foreach(page IN LISTS pages)
  compress("${page}")
endforeach()

file(COPY "${CPACK_TERMDEMO_SOURCE_DIR}/copyright" DESTINATION "${docdir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# One entry, for the version packaged; SOURCE_DATE_EPOCH, when set, gives its date.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(WRITE "${docdir}/changelog.Debian"
     "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n"
     "  * Packaged by cpack from the ${CPACK_PACKAGE_NAME} sources.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
compress("${docdir}/changelog.Debian")
