# The autopilot plays every level of the game's level list (read from the project file, so a
# level added to the list is played too) and must win each; the last one is played a second
# time and must give the same report and scene dump, byte for byte. A run with --frames stops
# there and reports the level as still running.
# Run by CTest with -DBOTMARCH=<botmarch-headless> -DCONTENT=<content> -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
file(READ ${CONTENT}/project.json project)
string(JSON level_count LENGTH "${project}" levels)
if(level_count LESS 1)
  message(FATAL_ERROR "${CONTENT}/project.json lists no levels")
endif()

function(autoplay level out)
  execute_process(COMMAND ${BOTMARCH} --level ${level} --autoplay ${ARGN}
                          --report ${out}_report.json --dump-scene ${out}_dump.json
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "level ${level}: the runner failed (${rc}): ${err}")
  endif()
endfunction()

set(summary "")
math(EXPR last "${level_count} - 1")
foreach(level RANGE ${last})
  autoplay(${level} ${OUT}/level_${level})
  file(READ ${OUT}/level_${level}_report.json report)
  string(JSON outcome GET "${report}" autoplay outcome)
  string(JSON left GET "${report}" autoplay robotsLeft)
  string(JSON ended GET "${report}" autoplay frame)
  string(JSON frames GET "${report}" frames)
  string(JSON count GET "${report}" robotSize)
  if(NOT outcome STREQUAL "won")
    message(FATAL_ERROR "level ${level}: the autopilot's run ended \"${outcome}\" with ${left} robots on frame ${ended}")
  endif()
  # The run stops on the frame the level ends on, with the army's count then.
  if(NOT ended EQUAL frames OR NOT left EQUAL count OR left LESS 1)
    message(FATAL_ERROR "level ${level}: ended on frame ${ended} of ${frames} with ${left} robots left, the army counts ${count}")
  endif()
  # The campaign grows harder from Armour (level 5) on: each level leaves the autopilot fewer
  # robots than the one before.
  if(level GREATER 5 AND NOT left LESS previous)
    message(FATAL_ERROR "level ${level}: the autopilot won with ${left} robots, not fewer than the ${previous} of level ${before}")
  endif()
  set(previous ${left})
  set(before ${level})
  string(APPEND summary "level ${level}: won, ${left} robots left, frame ${ended}\n")
endforeach()
message(STATUS "${summary}")

autoplay(${last} ${OUT}/again)
foreach(kind report dump)
  file(SHA256 ${OUT}/level_${last}_${kind}.json first)
  file(SHA256 ${OUT}/again_${kind}.json second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "level ${last}: two autopilot runs give different ${kind}s (${OUT}/level_${last}_${kind}.json, ${OUT}/again_${kind}.json)")
  endif()
endforeach()

autoplay(0 ${OUT}/short --frames 30)
file(READ ${OUT}/short_report.json report)
string(JSON outcome GET "${report}" autoplay outcome)
string(JSON ended TYPE "${report}" autoplay frame)
string(JSON frames GET "${report}" frames)
if(NOT outcome STREQUAL "running" OR NOT ended STREQUAL "NULL" OR NOT frames EQUAL 30)
  message(FATAL_ERROR "level 0 for 30 frames: outcome \"${outcome}\", end frame ${ended}, ${frames} frames run")
endif()
