# quorlane_folder_sources(<target>): adds the C++ sources and headers of the
# calling folder to <target>. A folder's CMakeLists.txt says only what it builds.
function(quorlane_folder_sources target)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(${target} PRIVATE ${_srcs})
endfunction()

# quorlane_add_test_folder(<name> [UI]): one GoogleTest executable for the
# *_test.cpp files of the calling folder, registered with CTest.
function(quorlane_add_test_folder name)
  cmake_parse_arguments(ARG "UI" "" "" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_UI)
    target_link_libraries(${name} PRIVATE quorlane_ui quorlane_testsupport Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE quorlane_testsupport)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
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
