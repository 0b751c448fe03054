# Run by cpack in the staged tree, before it builds the package: the man pages
# compressed, and the copyright file in the package's documentation directory.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB pages "${root}/${CPACK_TERMDEMO_MANDIR}/man*/*.[0-9]")
foreach(page IN LISTS pages)
  # -n: no name or time stamp inside, so the same page compresses to the same bytes.
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(COPY "${CPACK_TERMDEMO_SOURCE_DIR}/copyright"
     DESTINATION "${root}/${CPACK_TERMDEMO_DOCDIR}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
