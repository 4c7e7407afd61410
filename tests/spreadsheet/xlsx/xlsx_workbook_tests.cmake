# The workbook part's records, the core properties and the error manager's
# warnings: read into the model, changed through it, written back, and read by
# openpyxl; warnings of a damaged package in the run log of a command-line run.
add_executable(test_ss_xlsx_workbook XlsxWorkbookModel_test.cpp)
target_include_directories(test_ss_xlsx_workbook PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_ss_xlsx_workbook PRIVATE quorlane_ss_excel quorlane_testsupport)
target_compile_definitions(test_ss_xlsx_workbook PRIVATE
  QUORLANE_KEEP_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_keep_parts.py")
add_dependencies(test_ss_xlsx_workbook quorlane)
gtest_discover_tests(test_ss_xlsx_workbook DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
