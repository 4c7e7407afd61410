# Pivot tables, chart sheets and dialog sheets through the model: workbooks made
# by LibreOffice, openpyxl and xlsxwriter written back (also with a sheet
# appended) and read by openpyxl and LibreOffice; small packages for dialog
# sheets and broken parts.
add_executable(test_ss_xlsx_pivot_sheets XlsxPivotSheets_test.cpp XlsxReadTestUtil.cpp XlsxWriterSupport.cpp)
target_include_directories(test_ss_xlsx_pivot_sheets PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_pivot_sheets PRIVATE
  QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py"
  QUORLANE_PIVOT_SHEETS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_pivot_sheets.py")
target_link_libraries(test_ss_xlsx_pivot_sheets PRIVATE quorlane_ss_excel quorlane_ss_xlsx ZLIB::ZLIB GTest::gtest
                                                        GTest::gtest_main)
quorlane_discover_suites(test_ss_xlsx_pivot_sheets DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900
  LOCK ${QUORLANE_LOCK_LIBREOFFICE} LOCKED_SUITES XlsxPivotSheets)
