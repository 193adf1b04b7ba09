# The win and fail panels' buttons on a level started with --level-file, pressed by an input
# script once the panel shows. Run by CTest with -DBOTMARCH=<botmarch-headless> -DDATA=<tests/data>
# -DCONTENT=<content> -DOUT=<scratch folder>. The levels use the game's templates.
file(MAKE_DIRECTORY ${OUT})
cmake_policy(SET CMP0007 NEW)  # a table row's empty field stays a field
cmake_policy(SET CMP0054 NEW)  # a quoted word in if() is the word, not a variable of that name

include(${CMAKE_CURRENT_LIST_DIR}/table_rows.cmake)

file(READ ${CONTENT}/project.json project)
string(JSON first GET "${project}" levels 0)

# level file | operation pressed | on frame | frames run | level, level file, outcome, robots at the end
# - quick_fail: one row of 8 runs into a block across the road 4 ahead and is gone by frame
#   100; Retry loads the file again, whose army is back with all 8 and short of the block.
# - quick_win: one row of 8 on a clear track that ends 3 ahead, won by frame 80; Next from a
#   file outside the list goes on to the first level.
set(cases
  "quick_fail|CanvasController.Fail|120|150|-1|${DATA}/levels/quick_fail.json|running|8"
  "quick_win|CanvasController.Win|90|100|0|${CONTENT}/${first}|running|40")
foreach(c ${cases})
  split_row("${c}" name operation frame frames level file outcome robots)
  file(WRITE ${OUT}/${name}_press.json "{\"events\": [{\"frame\": ${frame}, \"press\": \"${operation}\"}]}")
  execute_process(COMMAND ${BOTMARCH} --headless --content ${CONTENT} --level-file ${DATA}/levels/${name}.json
                          --frames ${frames} --input ${OUT}/${name}_press.json --report ${OUT}/${name}_report.json
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  # A press that finds no active button is told on stderr: the panel was not showing.
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${name}: the run ended with status ${rc}: ${err}")
  endif()
  file(READ ${OUT}/${name}_report.json report)
  foreach(pair "level|${level}" "levelFile|${file}" "outcome|${outcome}" "robotSize|${robots}")
    split_row("${pair}" key want)
    string(JSON got GET "${report}" ${key})
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "${name}: after ${operation} on frame ${frame}, ${key} is '${got}', not '${want}'")
    endif()
  endforeach()
endforeach()
