# One smoke run of a benchmark (bench/CMakeLists.txt): runs COMMAND (its
# words separated by "|") in a fresh WORK folder and fails unless it exits 0 and its output matches
# FIGURES. Its output is printed either way.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
message("${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the benchmark ended with ${rc}")
endif()
if(NOT out MATCHES "${FIGURES}")
  message(FATAL_ERROR "the benchmark printed no figures")
endif()
