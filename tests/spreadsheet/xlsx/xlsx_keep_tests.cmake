# Workbooks written into: every sheet, part and feature kept, checked by
# xlsx_keep_parts.py on workbooks made by the peers; LibreOffice and exceljs ones are slow.
# Both groups have LibreOffice open what was written.
foreach(_group ${QUORLANE_PEER_GROUPS})
  add_executable(test_ss_xlsx_keep_${_group} XlsxKeepParts_test.cpp)
  target_include_directories(test_ss_xlsx_keep_${_group} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_ss_xlsx_keep_${_group} PRIVATE quorlane_ss_excel quorlane_testsupport)
  target_compile_definitions(test_ss_xlsx_keep_${_group} PRIVATE
    QUORLANE_KEEP_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_keep_parts.py")
  add_dependencies(test_ss_xlsx_keep_${_group} quorlane)
endforeach()
gtest_discover_tests(test_ss_xlsx_keep_fast DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
if(QUORLANE_SLOW_TESTS)
  target_compile_definitions(test_ss_xlsx_keep_slow PRIVATE QUORLANE_KEEP_SLOW)
  gtest_discover_tests(test_ss_xlsx_keep_slow DISCOVERY_TIMEOUT 60 PROPERTIES LABELS slow TIMEOUT 1200 RESOURCE_LOCK ${QUORLANE_LOCK_LIBREOFFICE})
endif()
