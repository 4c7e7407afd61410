# The workbook-level parts through the model: the style sheet's differential
# formats, table styles and colours, and the workbook's image list. Workbooks
# made by openpyxl, xlsxwriter and LibreOffice read into the model, written
# from it (also with a sheet appended) and read the same by openpyxl and
# LibreOffice.
add_executable(test_ss_xlsx_book_parts XlsxStyles_test.cpp XlsxImages_test.cpp)
target_link_libraries(test_ss_xlsx_book_parts PRIVATE quorlane_ss_excel GTest::gtest GTest::gtest_main)
target_compile_definitions(test_ss_xlsx_book_parts PRIVATE
  QUORLANE_STYLES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_styles.py"
  QUORLANE_IMAGES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_images.py")
# The peer scripts run through tests/support/Peers.h.
target_include_directories(test_ss_xlsx_book_parts PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ss_xlsx_book_parts PRIVATE QUORLANE_PEERS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/peers.py")
quorlane_discover_suites(test_ss_xlsx_book_parts DISCOVERY_TIMEOUT 60
  PROPERTIES RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
