# Filters, sort state, rules, validations, tables and comments through the
# worksheet model's holders: workbooks made by openpyxl (and saved again by
# LibreOffice) read, checked in the model, written back (also with a sheet
# appended) and read again by openpyxl. The parts a write makes beside kept
# parts that hold their first names, as small packages.
add_executable(test_ss_xlsx_sheet_parts XlsxSheetParts_test.cpp XlsxMadeParts_test.cpp XlsxReadTestUtil.cpp)
target_link_libraries(test_ss_xlsx_sheet_parts PRIVATE quorlane_ss_excel ZLIB::ZLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_sheet_parts PRIVATE
  QUORLANE_SHEET_PARTS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_sheet_parts.py"
  QUORLANE_KEEP_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_keep_parts.py")
# The peer scripts run through tests/support/Peers.h.
target_include_directories(test_ss_xlsx_sheet_parts PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_sheet_parts PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
quorlane_discover_suites(test_ss_xlsx_sheet_parts DISCOVERY_TIMEOUT 60
  PROPERTIES RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
