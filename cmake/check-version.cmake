# The version_agrees test: NEWS.md's newest entry, the man page's header line, the CMake
# package's version and the Debian packages' all name the version and release date set
# beside project().
# Usage: cmake -DVERSION=... -DDATE=... -DNEWS=... -DPAGE=... -DCONFIG_VERSION=...
#              -DCPACK_CONFIG=... -P check-version.cmake
set(problems "")
function(expect what found wanted)
  if(NOT found STREQUAL wanted)
    set(problems "${problems}\n  ${what}: '${found}', not '${wanted}'" PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${NEWS}" headings REGEX "^## ")
# Changes not yet released gather above the newest release until it is named.
list(FILTER headings EXCLUDE REGEX "^## Unreleased$")
list(GET headings 0 newest)
expect("NEWS.md's newest entry" "${newest}" "## ${VERSION} (${DATE})")

file(STRINGS "${PAGE}" header REGEX "^\\.TH ")
expect("the man page's header line" "${header}"
       ".TH TERMDEMO 1 ${DATE} \"termdemo ${VERSION}\" \"User Commands\"")

file(STRINGS "${CONFIG_VERSION}" line REGEX "^set\\(PACKAGE_VERSION ")
expect("the CMake package version" "${line}" "set(PACKAGE_VERSION \"${VERSION}\")")

include("${CPACK_CONFIG}")
expect("the Debian packages' version" "${CPACK_PACKAGE_VERSION}" "${VERSION}")
expect("the Debian changelog's date" "${CPACK_TERMDEMO_RELEASE_DATE}" "${DATE}")

if(problems)
  message(FATAL_ERROR "The version and release date are ${VERSION} and ${DATE}, "
                      "set beside project() in CMakeLists.txt, but:${problems}")
endif()
message(STATUS "${VERSION} (${DATE}) everywhere")
