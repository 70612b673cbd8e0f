# Cross-check of the .xlsx workbook adapter with openpyxl: a small program
# writes a workbook that openpyxl checks, and reads one that openpyxl wrote.
add_executable(workbook_tool ${CMAKE_CURRENT_LIST_DIR}/../platform/tools/workbook_tool.cpp)
target_link_libraries(workbook_tool PRIVATE smmodel)

# The interpreter found first may lack openpyxl (a private Python beside the
# distribution's): take the first candidate that has it.
set(SM_OPENPYXL_PYTHON "")
foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate AND EXISTS "${candidate}" AND NOT SM_OPENPYXL_PYTHON)
    execute_process(COMMAND "${candidate}" -c "import openpyxl"
                    RESULT_VARIABLE openpyxl_missing OUTPUT_QUIET ERROR_QUIET)
    if(openpyxl_missing EQUAL 0)
      set(SM_OPENPYXL_PYTHON "${candidate}")
    endif()
  endif()
endforeach()
if(NOT SM_OPENPYXL_PYTHON AND Python3_EXECUTABLE)
  set(SM_OPENPYXL_PYTHON "${Python3_EXECUTABLE}")  # the script itself reports the skip
endif()

if(SM_OPENPYXL_PYTHON)
  add_test(NAME workbook_openpyxl
           COMMAND "${SM_OPENPYXL_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_workbook.py
                   $<TARGET_FILE:workbook_tool> ${CMAKE_CURRENT_BINARY_DIR}/workbook_openpyxl)
else()
  add_test(NAME workbook_openpyxl COMMAND workbook_tool skip "python3 not found")
endif()
set_tests_properties(workbook_openpyxl PROPERTIES SKIP_RETURN_CODE 77)
