# The XLSX reader: packages made by the tests themselves (unit), and workbooks
# written at test time by other programs, read back cell for cell as openpyxl
# reads them. The fast group runs in CI; the npm producers (exceljs, xlsx) and
# the sheets of 1,048,576 rows and 16,384 columns carry the slow label.
add_executable(test_ss_xlsx_read XlsxRead_test.cpp XlsxSheetDataBytes_test.cpp XlsxReadTestUtil.cpp XlsxReadTestUtil.h)
target_link_libraries(test_ss_xlsx_read PRIVATE quorlane_ss_excel ZLIB::ZLIB GTest::gtest GTest::gtest_main)
# XlsxPeerScript.h runs its scripts through tests/support/Peers.h.
target_include_directories(test_ss_xlsx_read PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_read PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
quorlane_discover_suites(test_ss_xlsx_read DISCOVERY_TIMEOUT 60)

set(_xlsx_read_peers ${CMAKE_CURRENT_BINARY_DIR}/read_peers)
set(_xlsx_read_script ${CMAKE_CURRENT_SOURCE_DIR}/xlsx_read_peers.py)
set(_xlsx_read_groups fast)
if(QUORLANE_SLOW_TESTS)
  list(APPEND _xlsx_read_groups slow big)
endif()
foreach(_group ${_xlsx_read_groups})
  add_executable(test_ss_xlsx_read_peers_${_group} XlsxReadPeers_test.cpp XlsxReadTestUtil.cpp XlsxReadTestUtil.h)
  target_link_libraries(test_ss_xlsx_read_peers_${_group} PRIVATE quorlane_ss_excel ZLIB::ZLIB GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_ss_xlsx_read_peers_${_group} PRIVATE
    XLSX_READ_GROUP="${_group}" XLSX_READ_DIR="${_xlsx_read_peers}" XLSX_READ_SCRIPT="${_xlsx_read_script}"
    QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
  target_include_directories(test_ss_xlsx_read_peers_${_group} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ss_xlsx_read_peers_make_${_group}
           COMMAND /usr/bin/python3 ${_xlsx_read_script} make ${_xlsx_read_peers} ${_group})
  set_tests_properties(ss_xlsx_read_peers_make_${_group} PROPERTIES FIXTURES_SETUP xlsx_read_${_group} TIMEOUT 900)
  set(_labels "")
  if(NOT _group STREQUAL "fast")
    set(_labels LABELS slow)
    set_tests_properties(ss_xlsx_read_peers_make_${_group} PROPERTIES LABELS slow)
  endif()
  quorlane_discover_suites(test_ss_xlsx_read_peers_${_group} DISCOVERY_TIMEOUT 60
    TEST_PREFIX "xlsx_read_${_group}."
    PROPERTIES FIXTURES_REQUIRED xlsx_read_${_group} TIMEOUT 900 RUN_SERIAL TRUE ${_labels})
endforeach()
# LibreOffice makes one workbook of the fast group.
set_tests_properties(ss_xlsx_read_peers_make_fast PROPERTIES RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
