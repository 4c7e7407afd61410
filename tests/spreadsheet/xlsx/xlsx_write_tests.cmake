# The XLSX writer: workbooks written through the component, read back by
# openpyxl, LibreOffice and the npm xlsx package; parts checked by the element model.
add_executable(test_ss_xlsx_write XlsxWriter_test.cpp XlsxWriterSupport.cpp)
target_include_directories(test_ss_xlsx_write PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_write PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
target_link_libraries(test_ss_xlsx_write PRIVATE quorlane_ss_excel quorlane_ss_xlsx GTest::gtest GTest::gtest_main)
quorlane_discover_suites(test_ss_xlsx_write DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
  LOCK ${QUORLANE_LOCK_LIBREOFFICE} LOCKED_SUITES XlsxWriter)

# A full-height sheet written and counted by openpyxl.
if(QUORLANE_SLOW_TESTS)
  add_executable(test_ss_xlsx_write_big XlsxWriterBig_test.cpp XlsxWriterSupport.cpp)
  target_include_directories(test_ss_xlsx_write_big PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_ss_xlsx_write_big PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
  target_link_libraries(test_ss_xlsx_write_big PRIVATE quorlane_ss_excel quorlane_ss_xlsx GTest::gtest GTest::gtest_main)
  quorlane_discover_suites(test_ss_xlsx_write_big DISCOVERY_TIMEOUT 60 PROPERTIES LABELS slow TIMEOUT 900)
endif()
