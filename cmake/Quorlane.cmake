# Precompiled headers: one header set per kind of target (core, widgets, test,
# test_ui), compiled once by a small donor library and reused by every target of
# that kind, as all of them share the same compile flags. -DQUORLANE_PCH=OFF
# builds without them.
option(QUORLANE_PCH "Use precompiled headers" ON)

set(QUORLANE_PCH_CORE
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QVariant> <QFile> <QFileInfo> <QDir>
  <QDateTime>
  <string> <vector> <memory> <functional> <algorithm> <cstdint> <cstring>)
set(QUORLANE_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel>
  <QtWidgets/QPushButton> <QtWidgets/QLayout> <QtWidgets/QComboBox> <QtWidgets/QTableWidget>
  <QtWidgets/QPlainTextEdit>)
set(QUORLANE_PCH_TEST <gtest/gtest.h>)

# Unity builds: the sources of a target are compiled in batches, one translation
# unit per batch, so the shared headers are parsed once per batch rather than once
# per file. File-local names of the project are kept distinct (or shared in a
# header) so that any sources can share a unit; only a file that clashes with
# outside code (a system or library header's macro or name) sets
# SKIP_UNITY_BUILD_INCLUSION, with a line saying which.
# -DQUORLANE_UNITY=OFF builds file by file.
option(QUORLANE_UNITY "Compile the sources of each target in unity batches" ON)
set(QUORLANE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity translation unit")
if(QUORLANE_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUORLANE_UNITY_BATCH_SIZE})
  # A source included by a unity file counts as a header to GCC, which then warns
  # about every test fixture kept in an anonymous namespace (Clang has no such warning).
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# quorlane_use_pch(<target> core|widgets|test|test_ui): gives <target> the
# precompiled headers of its kind, making the donor on first use.
function(quorlane_use_pch target kind)
  if(NOT QUORLANE_PCH)
    return()
  endif()
  set(_donor quorlane_pch_${kind})
  if(NOT TARGET ${_donor})
    set(_src ${PROJECT_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${_src})
      file(WRITE ${_src} "// Donor of the ${kind} precompiled headers.\n")
    endif()
    add_library(${_donor} STATIC EXCLUDE_FROM_ALL ${_src})
    set(_headers ${QUORLANE_PCH_CORE})
    if(kind STREQUAL "core")
      target_link_libraries(${_donor} PRIVATE Qt6::Core)
    elseif(kind STREQUAL "widgets")
      target_link_libraries(${_donor} PRIVATE Qt6::Widgets)
      # The ui/ libraries go into the window module (see quorlane_folder_sources).
      set_target_properties(${_donor} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND _headers ${QUORLANE_PCH_WIDGETS})
    elseif(kind STREQUAL "test")
      # Only what every test executable defines: a macro the header set never
      # reads may be defined by a user of the header set, not the reverse.
      target_link_libraries(${_donor} PRIVATE Qt6::Core GTest::gtest)
      list(APPEND _headers ${QUORLANE_PCH_TEST})
    else()
      target_link_libraries(${_donor} PRIVATE Qt6::Widgets GTest::gtest)
      list(APPEND _headers ${QUORLANE_PCH_TEST} ${QUORLANE_PCH_WIDGETS})
    endif()
    target_precompile_headers(${_donor} PRIVATE ${_headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_donor})
endfunction()

# quorlane_folder_sources(<target>): adds the C++ sources and headers of the
# calling folder to <target>. A folder's CMakeLists.txt says only what it builds.
function(quorlane_folder_sources target)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(${target} PRIVATE ${_srcs})
  get_filename_component(_leaf ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(_leaf STREQUAL "ui")
    # Linked into the window module, a shared object.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    quorlane_use_pch(${target} widgets)
  else()
    quorlane_use_pch(${target} core)
  endif()
endfunction()

# quorlane_add_test_folder(<name> [UI] [LOCK <lock> SUITES <suite>...]
#                          [SUITES_PER_ENTRY n]): one GoogleTest executable for
# the *_test.cpp files of the calling folder, registered with CTest, up to n
# suites (QUORLANE_SUITES_PER_ENTRY by default; window tests 1) per entry and
# process; the suites named by SUITES hold RESOURCE_LOCK <lock>, each in an entry
# of its own.
set(QUORLANE_SUITES_PER_ENTRY 6 CACHE STRING "GoogleTest suites of a test folder run by one CTest entry")
function(quorlane_add_test_folder name)
  cmake_parse_arguments(ARG "UI" "LOCK;SUITES_PER_ENTRY" "SUITES" ${ARGN})
  if(NOT ARG_SUITES_PER_ENTRY)
    set(ARG_SUITES_PER_ENTRY ${QUORLANE_SUITES_PER_ENTRY})
    if(ARG_UI)
      # The application object one window suite leaves behind is reported as
      # leaked by the next.
      set(ARG_SUITES_PER_ENTRY 1)
    endif()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  if(ARG_UI)
    quorlane_use_pch(${name} test_ui)
  else()
    quorlane_use_pch(${name} test)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_UI)
    target_link_libraries(${name} PRIVATE quorlane_ui quorlane_testsupport Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE quorlane_testsupport)
  endif()
  if(NOT QUORLANE_TEST_PER_SUITE)
    set(_lock "")
    if(ARG_LOCK)
      # Test by test, the suites are not known here: every test holds the lock.
      set(_lock PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60 ${_lock})
  else()
    # Window tests too, a suite per process: each suite's windows are made
    # and freed by its tests, and a start of a test executable costs more than
    # most of them.
    set(_lock "")
    if(ARG_LOCK)
      set(_lock LOCK ${ARG_LOCK} LOCKED_SUITES ${ARG_SUITES})
    endif()
    quorlane_discover_suites(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${_lock}
                             SUITES_PER_ENTRY ${ARG_SUITES_PER_ENTRY})
  endif()
endfunction()

# quorlane_discover_suites(<target> [WORKING_DIRECTORY dir] [TEST_PREFIX prefix]
#                          [DISCOVERY_TIMEOUT s] [PROPERTIES name value...]
#                          [LOCK lock LOCKED_SUITES suite...] [SUITES_PER_ENTRY n]):
# registers one CTest entry per GoogleTest suite of <target>, named
# <prefix><Suite>, that runs the tests of the suite in one process (a sanitized
# process start costs more than most tests); with SUITES_PER_ENTRY, up to n
# suites that follow each other share an entry, named <prefix><Suite>:<Suite>...
# (suites that hold the lock keep entries of their own). The suites are listed right after
# the link (and again when CTest starts, should the list be older than the
# executable). A TIMEOUT property is
# taken per test and multiplied by the number of tests of the suite. The suites
# named by LOCKED_SUITES also hold RESOURCE_LOCK <lock>.
# -DQUORLANE_TEST_PER_SUITE=OFF registers one entry per test instead.
option(QUORLANE_TEST_PER_SUITE "One CTest entry per GoogleTest suite" ON)
set(QUORLANE_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QuorlaneSuiteTests.cmake)
function(quorlane_discover_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;TEST_PREFIX;DISCOVERY_TIMEOUT;LOCK;SUITES_PER_ENTRY"
                        "PROPERTIES;LOCKED_SUITES" ${ARGN})
  if(NOT QUORLANE_TEST_PER_SUITE)
    set(_args "")
    foreach(_key WORKING_DIRECTORY TEST_PREFIX DISCOVERY_TIMEOUT)
      if(ARG_${_key})
        list(APPEND _args ${_key} ${ARG_${_key}})
      endif()
    endforeach()
    set(_props ${ARG_PROPERTIES})
    if(ARG_LOCK)
      list(APPEND _props RESOURCE_LOCK ${ARG_LOCK})
    endif()
    if(_props)
      list(APPEND _args PROPERTIES ${_props})
    endif()
    gtest_discover_tests(${target} ${_args})
    return()
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  set(_timeout 0)
  set(_props "")
  set(_rest ${ARG_PROPERTIES})
  while(_rest)
    list(POP_FRONT _rest _key _value)
    if(_key STREQUAL "TIMEOUT")
      set(_timeout ${_value})
    else()
      list(APPEND _props ${_key} ${_value})
    endif()
  endwhile()
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  # What the listing script needs, read by the step after the link and by CTest.
  file(GENERATE OUTPUT ${_base}_args.cmake CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(TEST_WORKING_DIR [==[${ARG_WORKING_DIRECTORY}]==])
set(TEST_PREFIX [==[${ARG_TEST_PREFIX}]==])
set(TEST_PROPERTIES [==[${_props}]==])
set(TEST_TIMEOUT_EACH [==[${_timeout}]==])
set(TEST_LOCK [==[${ARG_LOCK}]==])
set(TEST_LOCKED_SUITES [==[${ARG_LOCKED_SUITES}]==])
set(TEST_SUITES_PER_ENTRY [==[${ARG_SUITES_PER_ENTRY}]==])
set(DISCOVERY_TIMEOUT [==[${ARG_DISCOVERY_TIMEOUT}]==])
set(CTEST_FILE [==[${_base}_tests.cmake]==])
")
  # Listed right after the link, within the build's parallel jobs, rather than
  # one executable after another when CTest starts.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_ARGS_FILE=${_base}_args.cmake -P ${QUORLANE_SUITE_TESTS_SCRIPT}
    VERBATIM)
  file(GENERATE OUTPUT ${_base}_include.cmake CONTENT
"set(_exe [==[$<TARGET_FILE:${target}>]==])
set(_tests [==[${_base}_tests.cmake]==])
if(NOT EXISTS \"\${_exe}\")
  add_test([==[${ARG_TEST_PREFIX}${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
else()
  if(NOT EXISTS \"\${_tests}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_tests}\"
     OR [==[${QUORLANE_SUITE_TESTS_SCRIPT}]==] IS_NEWER_THAN \"\${_tests}\"
     OR [==[${_base}_args.cmake]==] IS_NEWER_THAN \"\${_tests}\")
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==]
      -D [==[TEST_ARGS_FILE=${_base}_args.cmake]==]
      -P [==[${QUORLANE_SUITE_TESTS_SCRIPT}]==]
      RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      file(REMOVE \"\${_tests}\")
      message(FATAL_ERROR \"Listing the test suites of ${target} failed\")
    endif()
  endif()
  include(\"\${_tests}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_base}_include.cmake)
endfunction()

# quorlane_add_test_program(<name> SOURCES file... [LINK target...]
#                           [DEFINES definition...] [PROPERTIES name value...]
#                           [PER_TEST]):
# a test executable of its own beside a folder's tests (checks against peer
# programs, slow tests), built as the folder's are (the test header set, the
# tests' include folder, the test support with its main), one CTest entry per
# suite (PER_TEST: per test, for tests long enough to share out among the
# parallel jobs) with the properties given.
function(quorlane_add_test_program name)
  cmake_parse_arguments(ARG "PER_TEST" "" "SOURCES;LINK;DEFINES;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorlane_use_pch(${name} test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE quorlane_testsupport ${ARG_LINK})
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  set(_props "")
  if(ARG_PROPERTIES)
    set(_props PROPERTIES ${ARG_PROPERTIES})
  endif()
  if(ARG_PER_TEST)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60 ${_props})
  else()
    quorlane_discover_suites(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60 ${_props})
  endif()
endfunction()

# quorlane_add_subdirectories(<folder>...): adds every folder given that has a
# CMakeLists.txt, so a new layer or format is picked up without editing its parent.
function(quorlane_add_subdirectories)
  foreach(_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endfunction()

# quorlane_add_child_folders(): adds every direct subfolder of the calling folder
# that has a CMakeLists.txt, in name order.
function(quorlane_add_child_folders)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _children)
  foreach(_c ${_children})
    get_filename_component(_d ${_c} DIRECTORY)
    add_subdirectory(${_d})
  endforeach()
endfunction()

# The test programs that only tests labelled "slow" run (the slow groups of the
# peer workbooks, the full-height sheets) are built only when slow tests are
# wanted: scripts/test.sh, which leaves them out, switches them off.
option(QUORLANE_SLOW_TESTS "Build the test programs of the tests labelled slow" ON)
set(QUORLANE_PEER_GROUPS fast)
if(QUORLANE_SLOW_TESTS)
  list(APPEND QUORLANE_PEER_GROUPS slow)
endif()

# Peer programs that are not safe to start many at once: every CTest entry
# (test or fixture) that may start one holds its lock, as
# RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE}. LibreOffice's start on a new
# profile aborts now and then when several start together. Gnumeric's
# ssconvert keeps no shared state and needs none.
set(QUORLANE_LOCK_LIBREOFFICE libreoffice)
