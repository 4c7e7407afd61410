# External links, connections and pivot caches read into the model and written
# from it: LibreOffice and openpyxl workbooks compared part by part and as
# openpyxl and LibreOffice read them (xlsx_links.py).
add_executable(test_ss_xlsx_links XlsxLinks_test.cpp)
target_link_libraries(test_ss_xlsx_links PRIVATE quorlane_ss_excel GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_links PRIVATE QUORLANE_LINKS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_links.py")
# The peer scripts run through tests/support/Peers.h.
target_include_directories(test_ss_xlsx_links PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_links PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
gtest_discover_tests(test_ss_xlsx_links DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900 RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
