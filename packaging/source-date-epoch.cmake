# Run by CPack for the RPM once the files are staged, before it packs them:
# every file and folder takes the time SOURCE_DATE_EPOCH, whatever the times of
# the sources they came from, for rpmbuild only lowers later times to it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set")
endif()
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch --no-dereference
                        --date=@$ENV{SOURCE_DATE_EPOCH} {} +
                COMMAND_ERROR_IS_FATAL ANY)
