# The configuration workbook that the library writes for the built-in caster,
# opened with openpyxl: its sheets, header cells and values in known places.
add_executable(config_tool ${CMAKE_CURRENT_LIST_DIR}/config_tool.cpp)
target_link_libraries(config_tool PRIVATE LSmDSMX)

# The interpreter found first may lack openpyxl: take the first candidate
# that has it.
set(SM_CONFIG_PYTHON "")
foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate AND EXISTS "${candidate}" AND NOT SM_CONFIG_PYTHON)
    execute_process(COMMAND "${candidate}" -c "import openpyxl"
                    RESULT_VARIABLE config_openpyxl_missing OUTPUT_QUIET ERROR_QUIET)
    if(config_openpyxl_missing EQUAL 0)
      set(SM_CONFIG_PYTHON "${candidate}")
    endif()
  endif()
endforeach()
if(NOT SM_CONFIG_PYTHON AND Python3_EXECUTABLE)
  set(SM_CONFIG_PYTHON "${Python3_EXECUTABLE}")  # the script itself reports the skip
endif()

if(SM_CONFIG_PYTHON)
  add_test(NAME config_openpyxl
           COMMAND "${SM_CONFIG_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_config.py
                   $<TARGET_FILE:config_tool> ${CMAKE_CURRENT_BINARY_DIR}/config_openpyxl)
  set_tests_properties(config_openpyxl PROPERTIES SKIP_RETURN_CODE 77)
endif()
