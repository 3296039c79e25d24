# CPack reads this once per generator, at packaging time (CPACK_PROJECT_CONFIG_FILE).
#
# Packages of one commit are the same bytes wherever they are built: every
# archive entry carries the commit's time, taken here unless SOURCE_DATE_EPOCH
# is given. CPack's DEB, TGZ and ZIP generators stamp each entry with it and
# leave the gzip header's time empty.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_SKEDMILL_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "no git commit at ${CPACK_SKEDMILL_SOURCE_DIR} and no SOURCE_DATE_EPOCH: "
                    "the packages carry the time of packaging and differ from build to build")
  endif()
endif()
