# The HTTP data server driven over loopback by a real client (Python), with
# the library running the built-in caster: the routes, the status page byte
# by byte, the requests that get no answer, both workbooks in openpyxl, the
# JSON and Prometheus pages, bounded abuse, and the live view in headless
# Chromium.
add_executable(http_host ${CMAKE_CURRENT_LIST_DIR}/http_host.cpp)
target_link_libraries(http_host PRIVATE LSmDSMX)
add_executable(png_tool ${CMAKE_CURRENT_LIST_DIR}/png_tool.cpp)
target_link_libraries(png_tool PRIVATE smmodel)

# SM_CONFIG_PYTHON (an interpreter with openpyxl) comes from config_openpyxl.cmake.

if(SM_CONFIG_PYTHON)
  add_test(NAME http_server
           COMMAND "${SM_CONFIG_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/check_http.py
                   $<TARGET_FILE:http_host> $<TARGET_FILE:png_tool> ${CMAKE_CURRENT_BINARY_DIR}/http_server)
  set_tests_properties(http_server PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
