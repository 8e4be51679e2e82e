# Prints, as one JSON object, what a package's build set for its metadata in
# its CPackConfig.cmake (from packaging/CMakeLists.txt), so that the package
# check holds each package to the project's own words.
#
# Usage: cmake -D CONFIG=BUILD/CPackConfig.cmake -P packaging/cpack-fields.cmake
include(${CONFIG})
set(fields "{}")
foreach(name IN ITEMS CPACK_PACKAGE_NAME CPACK_PACKAGE_VERSION CPACK_PACKAGE_VENDOR CPACK_PACKAGE_CONTACT
                      CPACK_PACKAGE_DESCRIPTION_SUMMARY CPACK_PACKAGE_DESCRIPTION
                      CPACK_DEBIAN_PACKAGE_MAINTAINER CPACK_DEBIAN_PACKAGE_SECTION
                      CPACK_DEBIAN_PACKAGE_PRIORITY CPACK_RPM_PACKAGE_SUMMARY
                      CPACK_RPM_PACKAGE_LICENSE CPACK_RPM_PACKAGE_RELEASE
                      CPACK_RPM_PACKAGE_GROUP CPACK_RPM_PACKAGE_DESCRIPTION)
  # A JSON string: its backslashes, quotes and line ends escaped.
  set(value "${${name}}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(JSON fields SET "${fields}" ${name} "\"${value}\"")
endforeach()
# On standard output, where message() would write standard error.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${fields}")
