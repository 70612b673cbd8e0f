# smdsm run as a user runs it: each case a few short runs on a coarse mesh.
if(Python3_EXECUTABLE)
  foreach(case identical tables liquid sweep restart usage)
    add_test(NAME smdsm_${case}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_smdsm.py $<TARGET_FILE:smdsm>
                     ${CMAKE_CURRENT_BINARY_DIR}/smdsm_runs ${case})
  endforeach()
endif()
