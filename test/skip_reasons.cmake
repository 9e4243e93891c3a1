# Run by ctest after the tests (CTestCustom.cmake): ctest itself only says
# that a test was skipped, so this names each skipped test of the run with the
# reason it gave (the lines GoogleTest prints after "Skipped").
#   cmake -DLOG=Testing/Temporary/LastTest.log -P skip_reasons.cmake
# While ctest runs its post-test commands, the log of the run is still
# LastTest.log.tmp: ctest gives it its name only once they are done, and
# LastTest.log is then the log of the run before (or none at all).
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(test "")
set(reason "")
set(inReason FALSE)
set(shown FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(test "${CMAKE_MATCH_1}")
  elseif(line MATCHES ": Skipped$")
    set(inReason TRUE)
    set(reason "")
  elseif(inReason)
    if(line MATCHES "^\\[" OR line STREQUAL "")
      set(inReason FALSE)
      if(NOT shown)
        message("Why tests were skipped:")
        set(shown TRUE)
      endif()
      message("  ${test}: ${reason}")
    elseif(reason STREQUAL "")
      set(reason "${line}")
    else()
      string(APPEND reason " ${line}")
    endif()
  endif()
endforeach()
