# The headless runner from the outside: a dump of plain objects, and wrong files that must make
# it exit non-zero with a message naming the file and the place. Run by CTest with
# -DBOTMARCH=<exe> -DDATA=<tests/data> -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})

function(expect_json json)
  # expect_json(<json> <path...> <expected value>)
  list(LENGTH ARGN n)
  math(EXPR last "${n} - 1")
  list(GET ARGN ${last} expected)
  list(REMOVE_AT ARGN ${last})
  string(JSON actual GET "${json}" ${ARGN})
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "dump at ${ARGN}: expected '${expected}', got '${actual}'")
  endif()
endfunction()

# 1. A level of plain objects dumps them with their fields as the file gave them.
execute_process(COMMAND ${BOTMARCH} --headless --content ${DATA} --level-file ${DATA}/levels/platform_only.json
                        --frames 10 --dump-scene ${OUT}/dump.json --report ${OUT}/report.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "runner failed (${rc}): ${err}")
endif()
file(READ ${OUT}/dump.json dump)
expect_json("${dump}" objects 2 path "Robot")
expect_json("${dump}" objects 2 tag "Robot")
expect_json("${dump}" objects 2 layer "Robot")
expect_json("${dump}" objects 2 position 2 "4.0")
expect_json("${dump}" objects 2 components 0 flags Idle "ON")
expect_json("${dump}" objects 2 components 1 materials 1 "Red")
expect_json("${dump}" objects 3 path "Robot/Spark")
expect_json("${dump}" objects 3 active "OFF")
expect_json("${dump}" objects 3 components 0 count "12")
expect_json("${dump}" objects 4 components 0 text "40")
expect_json("${dump}" objects 5 components 0 positions 1 2 "5.0")
file(READ ${OUT}/report.json report)
expect_json("${report}" frames "10")
expect_json("${report}" level "-1")

# 2. The same inputs give the same outputs, bit for bit.
execute_process(COMMAND ${BOTMARCH} --headless --content ${DATA} --level-file ${DATA}/levels/platform_only.json
                        --frames 10 --dump-scene ${OUT}/dump2.json RESULT_VARIABLE rc)
file(READ ${OUT}/dump2.json dump2)
if(NOT dump STREQUAL dump2)
  message(FATAL_ERROR "two identical runs dumped different scenes")
endif()

# 3. Wrong files: non-zero exit, one message with the file and the place, no crash.
set(cases
  "malformed|{\"objects\": 5,}|line 1, column 15"
  "unknown_field|{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Camera\", \"fov\": 3}]}]}|/objects/0/components/0/fov"
  "wrong_type|{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Camera\", \"fieldOfView\": \"wide\"}]}]}|/objects/0/components/0/fieldOfView"
  "dangling|{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"UiButton\", \"target\": \"B\"}]}]}|/objects/0/components/0/target"
  "missing_required|{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"UiButton\"}]}]}|/objects/0:"
  "unknown_clip|{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"AudioSource\", \"clip\": \"boing\"}]}]}|/objects/0: AudioSource on \"A\": no clip named \"boing\"")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(GET parts 2 place)
  file(WRITE ${OUT}/${name}.json "${text}")
  execute_process(COMMAND ${BOTMARCH} --headless --content ${DATA} --level-file ${OUT}/${name}.json --frames 2
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "${name}: expected exit status 2, got ${rc}: ${err}")
  endif()
  string(FIND "${err}" "${OUT}/${name}.json: " at_file)
  string(FIND "${err}" "${place}" at_place)
  if(at_file EQUAL -1 OR at_place EQUAL -1)
    message(FATAL_ERROR "${name}: message lacks the file or the place '${place}': ${err}")
  endif()
endforeach()

# 4. Wrong command lines are refused with status 2.
execute_process(COMMAND ${BOTMARCH} --headless --frames many RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "--frames many: expected exit status 2, got ${rc}")
endif()

# 5. An input script presses a UI button by the operation it is bound to.
file(WRITE ${OUT}/press.json "{\"events\": [{\"frame\": 5, \"press\": \"Effect.Replay\"}, {\"frame\": 6, \"press\": \"Nobody.Home\"}]}")
execute_process(COMMAND ${BOTMARCH} --headless --content ${CONTENT} --level-file ${CONTENT}/levels/showcase.json
                        --frames 10 --input ${OUT}/press.json --dump-scene ${OUT}/pressed.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "showcase run failed (${rc}): ${err}")
endif()
string(FIND "${err}" "no active button is bound to Nobody.Home" warned)
if(warned EQUAL -1)
  message(FATAL_ERROR "a press that found no button was not reported: ${err}")
endif()
file(READ ${OUT}/pressed.json pressed)
string(JSON count LENGTH "${pressed}" objects)
math(EXPR last "${count} - 1")
set(plays "")
foreach(i RANGE ${last})
  string(JSON path GET "${pressed}" objects ${i} path)
  if(path STREQUAL "Burst")
    string(JSON plays GET "${pressed}" objects ${i} components 0 plays)
  endif()
endforeach()
if(NOT plays EQUAL 2)
  message(FATAL_ERROR "the button's operation did not run: the effect started ${plays} times, not 2")
endif()

# 6. Sounds in a headless run: every press of the sound button is one play, counted in the report
# (the requests are handed over at the end of each frame, so nothing piles up without a window);
# the report carries the seed the run was given.
file(WRITE ${OUT}/sounds.json "{\"events\": [{\"frame\": 3, \"press\": \"AudioSource.Play\"}, {\"frame\": 4, \"press\": \"AudioSource.Play\"}, {\"frame\": 9, \"press\": \"AudioSource.Play\"}]}")
execute_process(COMMAND ${BOTMARCH} --headless --content ${DATA} --level-file ${DATA}/levels/sounds.json --frames 12
                        --seed 42 --input ${OUT}/sounds.json --report ${OUT}/sounds-report.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sound run failed (${rc}): ${err}")
endif()
file(READ ${OUT}/sounds-report.json report)
expect_json("${report}" sounds played "3")
expect_json("${report}" sounds stopped "0")
expect_json("${report}" sounds byClip tank_wreck "3")
expect_json("${report}" seed "42")
execute_process(COMMAND ${BOTMARCH} --headless --content ${DATA} --level-file ${DATA}/levels/sounds.json --frames 1
                        --report ${OUT}/default-seed.json RESULT_VARIABLE rc)
file(READ ${OUT}/default-seed.json report)
expect_json("${report}" seed "1")
expect_json("${report}" sounds played "0")
