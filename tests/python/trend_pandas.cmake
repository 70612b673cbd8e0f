# The trend files and the channel workbook of a run of the library at log
# level 2, read with pandas and openpyxl; then a replay of that trend file.
add_executable(trend_tool ${CMAKE_CURRENT_LIST_DIR}/trend_tool.cpp)
target_link_libraries(trend_tool PRIVATE LSmDSMX)

# The interpreter found first may lack pandas or openpyxl: take the first
# candidate that has both.
set(SM_TREND_PYTHON "")
foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate AND EXISTS "${candidate}" AND NOT SM_TREND_PYTHON)
    execute_process(COMMAND "${candidate}" -c "import pandas, openpyxl"
                    RESULT_VARIABLE trend_modules_missing OUTPUT_QUIET ERROR_QUIET)
    if(trend_modules_missing EQUAL 0)
      set(SM_TREND_PYTHON "${candidate}")
    endif()
  endif()
endforeach()
if(NOT SM_TREND_PYTHON AND Python3_EXECUTABLE)
  set(SM_TREND_PYTHON "${Python3_EXECUTABLE}")  # the script itself reports the skip
endif()

if(SM_TREND_PYTHON)
  add_test(NAME trend_pandas
           COMMAND "${SM_TREND_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_trend.py
                   $<TARGET_FILE:trend_tool> ${CMAKE_CURRENT_BINARY_DIR}/trend_pandas)
  set_tests_properties(trend_pandas PROPERTIES SKIP_RETURN_CODE 77 FIXTURES_SETUP trend_run)
endif()

# The replay of that trend file by smdsm.
if(SM_TREND_PYTHON AND TARGET smdsm)
  add_test(NAME smdsm_replay
           COMMAND "${SM_TREND_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_replay.py
                   $<TARGET_FILE:smdsm> ${CMAKE_CURRENT_BINARY_DIR}/trend_pandas ${CMAKE_CURRENT_BINARY_DIR}/smdsm_replay)
  set_tests_properties(smdsm_replay PROPERTIES SKIP_RETURN_CODE 77 FIXTURES_REQUIRED trend_run)
endif()

# The replay's reading of trend files is tested with the trend channels.
if(TARGET test_monitor)
  target_sources(test_monitor PRIVATE ${CMAKE_SOURCE_DIR}/tools/smdsm/replay.cpp)
  target_include_directories(test_monitor PRIVATE ${CMAKE_SOURCE_DIR}/tools/smdsm)
endif()
