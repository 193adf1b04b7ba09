# The army and physics benchmarks run, and write their tables: a table with a row per benchmark
# and a line of conditions per run; --append adds a run's rows below the last row and its line at
# the end; wrong command lines are refused. Tiny armies and few frames: this checks that the
# benchmarks work, not how fast anything is. Run by CTest with -DARMY=<bench_army_march>
# -DPHYSICS=<bench_physics_army> -DOUT=<scratch folder>.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run_bench name expected_rc)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${name}: expected exit status ${expected_rc}, got ${rc}: ${out}${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(table ${OUT}/army.md)
run_bench("army, first run" 0 ${ARMY} 5 16 --benchmark_repetitions=2 --table ${table} --build first)
run_bench("army, appended run" 0 ${ARMY} 5 16 --benchmark_repetitions=1 --table ${table} --append --build second)
file(READ ${table} text)
# A row: build | army | frame, calls, routines, physics (min / median) | steps | build (min / median)
# | build in its own process | peak MB.
set(pair "[0-9]+\\.[0-9]+ / [0-9]+\\.[0-9]+")
set(one "[0-9]+\\.[0-9]+")
set(row "16 robots \\(2 rows\\) \\| ${pair} \\| ${pair} \\| ${pair} \\| ${pair} \\| ${one} \\| ${pair} \\| ${one} \\| ${one} \\|\n")
if(NOT text MATCHES "^# Army march[^\n]*\n\n[^\n]+\n\n\\| build \\| army \\|[^\n]*\n\\|---[^\n]*\n\\| first \\| ${row}\\| second \\| ${row}\n")
  message(FATAL_ERROR "the army's table lacks its heading, header or two rows in order:\n${text}")
endif()
if(NOT text MATCHES "\n- first: [^\n]*5 frames, 2 repetitions, [^\n]*\\.\n- second: [^\n]*5 frames, 1 repetition, [^\n]*\\.\n$")
  message(FATAL_ERROR "the army's table lacks a line of conditions per run, in order, at its end:\n${text}")
endif()
string(REGEX MATCH "\\| first \\| 16 robots[^\n]* ([0-9.]+) \\|\n" found "${text}")
if(NOT CMAKE_MATCH_1 GREATER 1)
  message(FATAL_ERROR "the army's peak memory is not measured: '${CMAKE_MATCH_1}' MB")
endif()

run_bench("physics, one scenario" 0 ${PHYSICS} 10 2 --benchmark_repetitions=1 --table ${OUT}/physics.md --build only)
file(READ ${OUT}/physics.md text)
if(NOT text MATCHES "\n\\| only \\| capsule robots, Robot meets Robot \\| ${pair} \\|[^\n]*\n\n")
  message(FATAL_ERROR "the physics table lacks the one scenario asked for:\n${text}")
endif()

# Refused: each a line on stderr, with no table written or changed.
file(WRITE ${OUT}/other.md "# Something else\n")
foreach(case "2|unknown option|${ARMY};--bogus"
             "2|unexpected argument|${ARMY};5;16;3"
             "2|frames needs a whole number|${ARMY};many"
             "2|--append needs --table FILE|${ARMY};5;16;--append"
             "2|scenario needs a number from 0 to 4|${PHYSICS};10;5"
             "1|holds no table of this benchmark|${ARMY};5;16;--benchmark_repetitions=1;--table;${OUT}/other.md;--append"
             "1|no benchmark ran|${ARMY};5;16;--benchmark_filter=none;--table;${OUT}/none.md")
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields status fragment)
  run_bench("${fields}" ${status} ${fields})
  string(FIND "${err}" "${fragment}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${fields}: expected '${fragment}' on stderr, got: ${err}")
  endif()
endforeach()
file(READ ${OUT}/other.md other)
if(NOT other STREQUAL "# Something else\n" OR EXISTS ${OUT}/none.md)
  message(FATAL_ERROR "a refused run wrote a table")
endif()
