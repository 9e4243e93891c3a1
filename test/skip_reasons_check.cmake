# Run by ctest: a small project of its own, whose one test skips as a
# GoogleTest test does, run with ctest and this build's CTestCustom.cmake
# pointed at its folder. After each run, ctest must name the skipped test with
# the reason it gave in that run (not in the one before).
#   cmake -DBUILD=<this build> -DWORK=<scratch folder> -DCTEST=<ctest> -P skip_reasons_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/source")
file(WRITE "${WORK}/source/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME Sharing.NeedsRoot COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/skipping.sh)
set_tests_properties(Sharing.NeedsRoot PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME Other.Passes COMMAND sh -c "echo fine")
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK}/source" -B "${WORK}/build"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the small project does not configure: ${errors}")
endif()
file(READ "${BUILD}/CTestCustom.cmake" custom)
string(REPLACE "${BUILD}/Testing/" "${WORK}/build/Testing/" custom "${custom}")
file(WRITE "${WORK}/build/CTestCustom.cmake" "${custom}")

foreach(reason "needs root: it makes two accounts" "needs pseudo-terminals, which this machine lacks")
  file(WRITE "${WORK}/source/skipping.sh" "
echo '[ RUN      ] Sharing.NeedsRoot'
echo 'test/sharing/x_test.cpp:12: Skipped'
echo '${reason}'
echo '(and a second line)'
echo
echo '[  SKIPPED ] Sharing.NeedsRoot (0 ms)'
")
  execute_process(COMMAND ${CTEST} WORKING_DIRECTORY "${WORK}/build"
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  set(shown "${output}${errors}")
  string(FIND "${shown}" "Why tests were skipped:\n  Sharing.NeedsRoot: ${reason} (and a second line)\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ctest did not name the skipped test with its reason \"${reason}\":\n${shown}")
  endif()
  if(DEFINED earlier)
    string(FIND "${shown}" "${earlier}" stale)
    if(NOT stale EQUAL -1)
      message(FATAL_ERROR "ctest named the reason of the run before, \"${earlier}\":\n${shown}")
    endif()
  endif()
  set(earlier "${reason}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
