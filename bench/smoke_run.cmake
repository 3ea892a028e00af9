# One smoke run of a benchmark (bench/CMakeLists.txt): runs COMMAND (its
# words separated by "|") with WORK removed first (a benchmark makes the
# folder --work names) and fails unless it exits 0 and its output matches
# FIGURES. With USAGE (the program's name) the run is the one of --help: it
# must print "usage: USAGE" first and no figures. Its output is printed
# either way.
file(REMOVE_RECURSE "${WORK}")
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
message("${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the benchmark ended with ${rc}")
endif()
if(USAGE)
  string(FIND "${out}" "usage: ${USAGE} " at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "--help did not print the usage first")
  endif()
  if(out MATCHES "${FIGURES}")
    message(FATAL_ERROR "--help ran the benchmark")
  endif()
elseif(NOT out MATCHES "${FIGURES}")
  message(FATAL_ERROR "the benchmark printed no figures")
endif()
