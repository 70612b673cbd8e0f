# The field workbook of a running model, opened with openpyxl: its sheets,
# labels and formats, and a "T_SR" equal to the host's cut of the same moment.
add_executable(field_tool ${CMAKE_CURRENT_LIST_DIR}/field_tool.cpp)
target_link_libraries(field_tool PRIVATE smmodel)

# The first interpreter that has openpyxl (the script reports a skip otherwise).
set(SM_FIELD_PYTHON "")
foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate AND EXISTS "${candidate}" AND NOT SM_FIELD_PYTHON)
    execute_process(COMMAND "${candidate}" -c "import openpyxl"
                    RESULT_VARIABLE field_openpyxl_missing OUTPUT_QUIET ERROR_QUIET)
    if(field_openpyxl_missing EQUAL 0)
      set(SM_FIELD_PYTHON "${candidate}")
    endif()
  endif()
endforeach()
if(NOT SM_FIELD_PYTHON AND Python3_EXECUTABLE)
  set(SM_FIELD_PYTHON "${Python3_EXECUTABLE}")
endif()

if(SM_FIELD_PYTHON)
  add_test(NAME field_openpyxl
           COMMAND "${SM_FIELD_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_field.py
                   $<TARGET_FILE:field_tool> ${CMAKE_CURRENT_BINARY_DIR}/field_openpyxl)
  set_tests_properties(field_openpyxl PROPERTIES SKIP_RETURN_CODE 77)
endif()
