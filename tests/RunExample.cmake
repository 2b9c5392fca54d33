# Runs the simulator on one shipped example in a scratch copy (the settings file and the input
# files beside it that share its name), so that its result files land in the build tree, and fails unless the run ends with exit status 0, has printed its closing line,
# wrote nothing to standard error, left its results file and spreadsheet beside the settings, and
# its results file holds the headline figures pinned for it in FIGURES_TABLE (checked by the
# reader FIGURES).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(name ${SETTINGS} NAME)
get_filename_component(stem ${SETTINGS} NAME_WE)
file(COPY ${SETTINGS} DESTINATION ${WORKDIR})
# The input files an example reads beside its settings file share its name: STEM.<ending>.
get_filename_component(folder ${SETTINGS} DIRECTORY)
file(GLOB companions ${folder}/${stem}.*)
list(REMOVE_ITEM companions ${SETTINGS})
if(companions)
  file(COPY ${companions} DESTINATION ${WORKDIR})
endif()
# ARGS: further "Key=value" settings of the run, separated by '|'.
set(extra "")
if(ARGS)
  string(REPLACE "|" ";" extra "${ARGS}")
endif()
execute_process(COMMAND ${KELVOR3} "settingsfile='${name}'" ${extra}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvor3 ended with status ${status} on ${name}:\n${err}")
endif()
string(FIND "${out}" "all finished! Total elapsed time: " finished)
if(finished EQUAL -1)
  message(FATAL_ERROR "kelvor3 did not print its closing line on ${name}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "kelvor3 wrote to standard error on ${name}:\n${err}")
endif()
# A shipped example holds no setting that no reader asks for.
string(FIND "${out}" " was never read" unread)
if(NOT unread EQUAL -1)
  message(FATAL_ERROR "kelvor3 found settings in ${name} that nothing reads")
endif()
# Nor does it print a line of the program's internal checks: each of its messages speaks of the
# cell and its settings.
string(REGEX MATCH "[^\n]*internal[^\n]*" internal "${out}")
if(internal)
  message(FATAL_ERROR "kelvor3 printed an internal message on ${name}: ${internal}")
endif()
# With BALANCED set, every operating point closes its power balance: no inaccuracy warning.
if(BALANCED)
  string(REGEX MATCH "[^\n]*solution inaccuracy detected[^\n]*" inaccurate "${out}")
  if(inaccurate)
    message(FATAL_ERROR "kelvor3 did not close the power balance of ${name}: ${inaccurate}")
  endif()
endif()
foreach(result ${stem}_results.h5 ${stem}_results.xls)
  if(NOT EXISTS ${WORKDIR}/${result})
    message(FATAL_ERROR "kelvor3 left no ${result} for ${name}")
  endif()
endforeach()
# FIGURES_NAME: the run's name in FIGURES_TABLE when it is not the settings file's stem.
set(figuresName ${stem})
if(FIGURES_NAME)
  set(figuresName ${FIGURES_NAME})
endif()
execute_process(COMMAND ${FIGURES} ${WORKDIR}/${stem}_results.h5 ${FIGURES_TABLE} ${figuresName}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the figures of ${name} are not the pinned ones (${FIGURES_TABLE}):\n${err}")
endif()
