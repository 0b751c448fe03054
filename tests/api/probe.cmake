# Builds TARGET in BUILD_DIR; BUILDS says whether that must succeed. A failure must be the
# header HEADER not being found, nothing else.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(BUILDS)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build:\n${out}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but ${HEADER} should be out of its reach")
endif()
string(FIND "${out}" "${HEADER}" named)
if(named EQUAL -1 OR NOT out MATCHES "No such file|not found")
  message(FATAL_ERROR "${TARGET} failed for another reason than ${HEADER} missing:\n${out}")
endif()
message(STATUS "${TARGET}: ${HEADER} is not reachable, as it should be")
