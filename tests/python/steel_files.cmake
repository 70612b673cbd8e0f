# The steel exchange files of the library opened by the readers people use:
# scipy.io.loadmat for the MAT-file, openpyxl for the workbook.
add_executable(steel_tool ${CMAKE_CURRENT_LIST_DIR}/steel_tool.cpp)
target_link_libraries(steel_tool PRIVATE smmodel)

# The interpreter found first may lack scipy or openpyxl: take the first
# candidate that has both.
set(SM_STEEL_PYTHON "")
foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate AND EXISTS "${candidate}" AND NOT SM_STEEL_PYTHON)
    execute_process(COMMAND "${candidate}" -c "import scipy.io, openpyxl"
                    RESULT_VARIABLE steel_python_missing OUTPUT_QUIET ERROR_QUIET)
    if(steel_python_missing EQUAL 0)
      set(SM_STEEL_PYTHON "${candidate}")
    endif()
  endif()
endforeach()
if(NOT SM_STEEL_PYTHON AND Python3_EXECUTABLE)
  set(SM_STEEL_PYTHON "${Python3_EXECUTABLE}")  # the script itself reports the skip
endif()

if(SM_STEEL_PYTHON)
  add_test(NAME steel_files_python
           COMMAND "${SM_STEEL_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_steel_files.py
                   $<TARGET_FILE:steel_tool> ${CMAKE_CURRENT_BINARY_DIR}/steel_files)
  set_tests_properties(steel_files_python PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The ctypes module of python/: it loads the library, describes part of the
# caster and reads results.
if(Python3_EXECUTABLE OR EXISTS /usr/bin/python3)
  if(Python3_EXECUTABLE)
    set(SM_MODULE_PYTHON "${Python3_EXECUTABLE}")
  else()
    set(SM_MODULE_PYTHON /usr/bin/python3)
  endif()
  add_test(NAME python_module
           COMMAND "${SM_MODULE_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_python_module.py
                   ${CMAKE_SOURCE_DIR}/python $<TARGET_FILE:LSmDSMX> ${CMAKE_CURRENT_BINARY_DIR}/python_module)
  set_tests_properties(python_module PROPERTIES TIMEOUT 600)
endif()
# Under AddressSanitizer the interpreter must load the sanitizer's run time
# before the library, and the C++ run time with it (so that the sanitizer
# finds the exception functions it wraps); the interpreter's own allocations
# are not ours to check.
if(TARGET LSmDSMX AND SM_SANITIZE STREQUAL "address" AND TEST python_module)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE sm_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                  OUTPUT_VARIABLE sm_cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set_tests_properties(python_module PROPERTIES ENVIRONMENT
                       "LD_PRELOAD=${sm_asan_runtime}:${sm_cxx_runtime};ASAN_OPTIONS=detect_leaks=0")
endif()
