# The game's behaviour, pinned: every level of the list, played to its end with a steering
# script, must give the same run report and scene dump, byte for byte, as when the pin was
# recorded (tests/data/behaviour_pin.txt). A change meant to leave behaviour alone (a faster
# engine, say) must keep this passing; a change meant to alter play records the pin again:
#   cmake -DBOTMARCH=build/botmarch-headless -DDATA=tests/data -DOUT=build/pin -DRECORD=ON -P tests/behaviour_pin.cmake
# and says so in its commit. The report's "levelFile" (a path on the machine) is left out.
# Run by CTest with -DBOTMARCH=<botmarch-headless> -DDATA=<tests/data> -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
set(pin_file ${DATA}/behaviour_pin.txt)

include(${CMAKE_CURRENT_LIST_DIR}/pinned_runs.cmake)  # the runs: level, steering script, frames

set(recorded "")
foreach(run ${runs})
  string(REPLACE "|" ";" fields "${run}")
  list(GET fields 0 level)
  list(GET fields 1 script)
  list(GET fields 2 frames)
  execute_process(COMMAND ${BOTMARCH} --headless --level ${level} --input ${DATA}/${script} --frames ${frames}
                          --report ${OUT}/report_${level}.json --dump-scene ${OUT}/dump_${level}.json
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "level ${level}: the runner failed (${rc}): ${err}")
  endif()
  file(READ ${OUT}/report_${level}.json report)
  string(JSON report REMOVE "${report}" levelFile)
  string(SHA256 report_hash "${report}")
  file(SHA256 ${OUT}/dump_${level}.json dump_hash)
  string(APPEND recorded "${level}|${script}|${frames}|${report_hash}|${dump_hash}\n")
endforeach()

if(RECORD)
  file(WRITE ${pin_file} "${recorded}")
  message(STATUS "recorded ${pin_file}")
  return()
endif()
file(READ ${pin_file} expected)
if(NOT recorded STREQUAL expected)
  message(FATAL_ERROR "behaviour changed: the runs give\n${recorded}where ${pin_file} holds\n${expected}"
                      "(reports and dumps of this run are in ${OUT})")
endif()
