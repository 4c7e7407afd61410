# cmake -DNM=<nm> -DMODULE=<shared object> -DOUT=<file> -P DynamicList.cmake
# Writes a linker dynamic list of every name in the module's dynamic symbol
# table: what it takes from the program that loads it, and the inline and
# template copies it shares with that program.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D -P ${MODULE} OUTPUT_VARIABLE _table RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
# "name[@version] type [value size]" on each line: the names, in one pass over
# the whole table (a loop line by line takes CMake half a minute).
string(REGEX REPLACE "[ @][^\n]*" "" _names "${_table}")
string(REPLACE "\n" ";" _names "${_names}")
list(REMOVE_ITEM _names "")
list(REMOVE_DUPLICATES _names)
list(SORT _names)
string(JOIN ";\n  " _body ${_names})
set(_text "{\n  ${_body};\n};\n")
# Unchanged content keeps the file's time, so the program is not relinked for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${_text}")
