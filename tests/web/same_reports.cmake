# The browser build plays by the same rules: its headless runner (built with emscripten, run
# under node) must give the same report, byte for byte, as the native one for every steered run
# of the behaviour pin (tests/pinned_runs.cmake). docs/browser.md says how the floating-point
# results are kept alike.
#   cmake -DNATIVE=build/botmarch-headless -DWEB=build-web/botmarch-headless.js -DDATA=tests/data
#         -DCONTENT=content -DOUT=<scratch folder> -P tests/web/same_reports.cmake
# -DONLY=<level> plays one run; -DWEB_EXTRA=<options> gives the browser's run more options (the
# check must then find the difference: scripts/web.sh runs it so once).
file(MAKE_DIRECTORY ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/../pinned_runs.cmake)
find_program(NODE node REQUIRED)

function(play label out)
  execute_process(COMMAND ${ARGN} --content ${CONTENT} --report ${out}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: the runner failed (${rc}): ${err}")
  endif()
endfunction()

set(differ "")
set(played 0)
foreach(run ${runs})
  string(REPLACE "|" ";" fields "${run}")
  list(GET fields 0 level)
  list(GET fields 1 script)
  list(GET fields 2 frames)
  if(DEFINED ONLY AND NOT level STREQUAL ONLY)
    continue()
  endif()
  set(args --level ${level} --input ${DATA}/${script} --frames ${frames})
  play("level ${level}, native" ${OUT}/native_${level}.json ${NATIVE} ${args})
  # Node 20's own fetch() confuses this emscripten's start-up; it reads files without it.
  play("level ${level}, browser build" ${OUT}/web_${level}.json ${NODE} --no-experimental-fetch ${WEB} ${args} ${WEB_EXTRA})
  file(READ ${OUT}/native_${level}.json native)
  file(READ ${OUT}/web_${level}.json web)
  math(EXPR played "${played} + 1")
  if(NOT native STREQUAL web)
    string(APPEND differ "  level ${level} (${script}): ${OUT}/native_${level}.json and ${OUT}/web_${level}.json differ\n")
  endif()
endforeach()
if(played EQUAL 0)
  message(FATAL_ERROR "no run played (ONLY=${ONLY})")
endif()
if(differ)
  message(FATAL_ERROR "the browser build plays differently:\n${differ}")
endif()
message(STATUS "the browser build's reports equal the native ones in all ${played} runs")
