# The XLSX writer: workbooks written through the component, read back by
# openpyxl, LibreOffice and the npm xlsx package; parts checked by the element model.
add_executable(test_ss_xlsx_write XlsxWriter_test.cpp XlsxWriterSupport.cpp)
target_link_libraries(test_ss_xlsx_write PRIVATE quorlane_ss_excel quorlane_ss_xlsx GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_write PRIVATE QUORLANE_NPM_DIR="${CMAKE_BINARY_DIR}/npm-peers")
quorlane_discover_suites(test_ss_xlsx_write DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# A full-height sheet written and counted by openpyxl.
add_executable(test_ss_xlsx_write_big XlsxWriterBig_test.cpp XlsxWriterSupport.cpp)
target_link_libraries(test_ss_xlsx_write_big PRIVATE quorlane_ss_excel quorlane_ss_xlsx GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_write_big PRIVATE QUORLANE_NPM_DIR="${CMAKE_BINARY_DIR}/npm-peers")
quorlane_discover_suites(test_ss_xlsx_write_big DISCOVERY_TIMEOUT 60 PROPERTIES LABELS slow TIMEOUT 900)
