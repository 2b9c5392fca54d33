# Runs the simulator on one shipped example in a scratch copy, so that its result files land in
# the build tree, and fails when the run does not end with exit status 0.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(name ${SETTINGS} NAME)
file(COPY ${SETTINGS} DESTINATION ${WORKDIR})
execute_process(COMMAND ${KELVOR3} "settingsfile='${name}'"
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvor3 ended with status ${status} on ${name}:\n${err}")
endif()
