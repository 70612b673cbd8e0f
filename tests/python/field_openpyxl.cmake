# The field workbook of a running model, opened with openpyxl: its sheets,
# labels and formats, and a "T_SR" equal to the host's cut of the same moment.
add_executable(field_tool ${CMAKE_CURRENT_LIST_DIR}/field_tool.cpp)
target_link_libraries(field_tool PRIVATE smmodel)

# The interpreter config_openpyxl.cmake (included before this file) chose:
# the first one that has openpyxl; the script reports a skip otherwise.
if(SM_CONFIG_PYTHON)
  add_test(NAME field_openpyxl
           COMMAND "${SM_CONFIG_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_field.py
                   $<TARGET_FILE:field_tool> ${CMAKE_CURRENT_BINARY_DIR}/field_openpyxl)
  set_tests_properties(field_openpyxl PROPERTIES SKIP_RETURN_CODE 77)
endif()
