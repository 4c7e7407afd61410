# Run after the link of a test executable, and by CTest before the tests start
# when the list is older than the executable (see quorlane_discover_suites):
# lists the GoogleTest suites of one executable and writes one CTest entry per
# suite, which runs the tests of that suite in one process. Input variables, set
# by the file TEST_ARGS_FILE: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_PREFIX,
# TEST_PROPERTIES (a ;-list of name/value pairs), TEST_TIMEOUT_EACH (seconds per
# test, 0 for none), DISCOVERY_TIMEOUT, CTEST_FILE, TEST_LOCK and
# TEST_LOCKED_SUITES (the suites that hold RESOURCE_LOCK TEST_LOCK),
# TEST_SUITES_PER_ENTRY (how many suites may share one entry and process; an
# entry of several is named by its suites joined with ":").
cmake_minimum_required(VERSION 3.25)
include("${TEST_ARGS_FILE}")

# Listing the tests is no test: its exit skips the leak check, a tenth of a
# second of a sanitized process.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${_result}):\n${_output}\n${_errors}")
endif()

string(REPLACE ";" "\\;" _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")
set(_suites "")
set(_suite "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(_suite "${CMAKE_MATCH_1}")
    if(_suite MATCHES "(^|/)DISABLED_")
      set(_suite "")
    else()
      list(APPEND _suites "${_suite}")
      set(_count_${_suite} 0)
    endif()
  elseif(_suite AND _line MATCHES "^  ([^ #]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
    endif()
  endif()
endforeach()

# A suite counts as skipped when none of its tests passed, some were skipped and
# none failed (the list of skipped tests ends the output).
set(_all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:(\n\\[  SKIPPED \\] [^\n]*)+\n*$")
# Suites that hold the lock have entries of their own; the others share one
# with up to TEST_SUITES_PER_ENTRY - 1 suites that follow them.
if(NOT TEST_SUITES_PER_ENTRY GREATER 1)
  set(TEST_SUITES_PER_ENTRY 1)
endif()
math(EXPR _most_joins "${TEST_SUITES_PER_ENTRY} - 1")
set(_entries "")
set(_entry "")
foreach(_suite IN LISTS _suites)
  if(_count_${_suite} EQUAL 0)
    continue()
  endif()
  if(TEST_LOCK AND _suite IN_LIST TEST_LOCKED_SUITES)
    list(APPEND _entries "${_suite}")
    continue()
  endif()
  if(NOT _entry STREQUAL "")
    string(APPEND _entry ":${_suite}")
  else()
    set(_entry "${_suite}")
  endif()
  string(REGEX MATCHALL ":" _joins "${_entry}")
  list(LENGTH _joins _joined)
  if(_joined GREATER_EQUAL _most_joins)
    list(APPEND _entries "${_entry}")
    set(_entry "")
  endif()
endforeach()
if(NOT _entry STREQUAL "")
  list(APPEND _entries "${_entry}")
endif()

set(_script "")
foreach(_entry IN LISTS _entries)
  string(REPLACE ":" ";" _members "${_entry}")
  set(_filter "")
  set(_count 0)
  foreach(_suite IN LISTS _members)
    list(APPEND _filter "${_suite}.*")
    math(EXPR _count "${_count} + ${_count_${_suite}}")
  endforeach()
  string(JOIN ":" _filter ${_filter})
  set(_name "${TEST_PREFIX}${_entry}")
  string(APPEND _script
    "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_filter}]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " SKIP_REGULAR_EXPRESSION [==[${_all_skipped}]==]")
  if(TEST_TIMEOUT_EACH GREATER 0)
    math(EXPR _timeout "${TEST_TIMEOUT_EACH} * ${_count}")
    string(APPEND _script " TIMEOUT ${_timeout}")
  endif()
  set(_props ${TEST_PROPERTIES})
  if(TEST_LOCK AND _entry IN_LIST TEST_LOCKED_SUITES)
    list(APPEND _props RESOURCE_LOCK ${TEST_LOCK})
  endif()
  while(_props)
    list(POP_FRONT _props _key _value)
    string(APPEND _script " [==[${_key}]==] [==[${_value}]==]")
  endwhile()
  string(APPEND _script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${_script}")
