# Sheet properties, views, custom views, data consolidation, protection and
# print settings: a workbook made by openpyxl (with a custom view and a data
# consolidation added to its XML) read into the worksheet model, changed
# through the worksheet interface, written back and read by openpyxl.
add_executable(test_ss_xlsx_sheet_settings XlsxSheetSettings_test.cpp)
target_link_libraries(test_ss_xlsx_sheet_settings PRIVATE quorlane_ss_excel GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_sheet_settings PRIVATE
  QUORLANE_SHEET_SETTINGS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_sheet_settings.py")
# The peer scripts run through tests/support/Peers.h.
target_include_directories(test_ss_xlsx_sheet_settings PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_sheet_settings PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
quorlane_discover_suites(test_ss_xlsx_sheet_settings DISCOVERY_TIMEOUT 60)
