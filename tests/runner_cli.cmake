# The headless runner from the outside: a dump of plain objects, and wrong files that must make
# it exit non-zero with a message naming the file and the place. Run by CTest with
# -DBOTMARCH=<botmarch-headless> -DGAME=<botmarch> -DDATA=<tests/data> -DCONTENT=<content>
# -DOUT=<scratch folder>: the headless runs use botmarch-headless; the command line is checked
# on both, and both must run a level to the same report and scene dump.
file(MAKE_DIRECTORY ${OUT})
cmake_policy(SET CMP0007 NEW)  # a table row's empty field stays a field
cmake_policy(SET CMP0054 NEW)  # a quoted word in if() is the word, not a variable of that name

include(${CMAKE_CURRENT_LIST_DIR}/table_rows.cmake)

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
# Ids are "<name>#<creation number>": the Robot was made before its child.
string(JSON robot_id GET "${dump}" objects 2 id)
string(JSON spark_id GET "${dump}" objects 3 id)
string(REGEX MATCH "^Robot#([0-9]+)$" robot_ok "${robot_id}")
set(robot_n "${CMAKE_MATCH_1}")
string(REGEX MATCH "^Spark#([0-9]+)$" spark_ok "${spark_id}")
set(spark_n "${CMAKE_MATCH_1}")
if(NOT robot_ok OR NOT spark_ok OR NOT spark_n GREATER robot_n)
  message(FATAL_ERROR "unexpected ids '${robot_id}' and '${spark_id}'")
endif()
expect_json("${dump}" objects 2 localPosition 2 "4.0")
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
  split_row("${c}" name text place)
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

# 4. A level asked for during play that is wrong leaves the playing level running: the run
#    plays to its last frame on it, tells the error once and ends with status 1.
set(flow ${OUT}/flow)
file(MAKE_DIRECTORY ${flow}/levels)
file(WRITE ${flow}/project.json "{\"levels\": [\"levels/good.json\", \"levels/broken.json\"]}")
file(WRITE ${flow}/levels/good.json "{\"objects\": [
  {\"name\": \"Panel\", \"components\": [{\"type\": \"CanvasController\"},
    {\"type\": \"UiButton\", \"target\": \".\", \"operation\": \"CanvasController.Win\"}]},
  {\"name\": \"Spark\", \"components\": [{\"type\": \"Effect\", \"count\": 7}]}]}")
file(WRITE ${flow}/levels/broken.json "{\"objects\": [{\"name\": \"Spark\", \"components\": [{\"type\": \"Effect\", \"cont\": 7}]}]}")
file(WRITE ${flow}/win.json "{\"events\": [{\"frame\": 3, \"press\": \"CanvasController.Win\"}]}")
execute_process(COMMAND ${BOTMARCH} --headless --content ${flow} --frames 10 --input ${flow}/win.json
                        --dump-scene ${flow}/dump.json --report ${flow}/report.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "a failed level load during play: expected exit status 1, got ${rc}: ${err}")
endif()
string(REGEX MATCHALL "broken.json: /objects/0/components/0/cont: unknown field" told "${err}")
list(LENGTH told times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the failed load was told ${times} times, not once: ${err}")
endif()
file(READ ${flow}/report.json report)
expect_json("${report}" frames "10")
expect_json("${report}" level "0")
file(READ ${flow}/dump.json dump)
expect_json("${dump}" objects 0 path "Panel")
expect_json("${dump}" objects 1 components 0 count "7")

# 5. The command line. Each case: exit status | fragment of the one line on stderr (status 0:
#    nothing on stderr) | the arguments. No case may open a window: the display variables are
#    cleared, so a windowed command line that passes its checks ends with status 1 ("no display"
#    or, in a build without a window, "no window support"), both naming --headless.
set(plain "--content ${CONTENT}")
set(cases
  # numbers: whole, decimal, in range, nothing after
  "2|--frames needs a whole number from 0 to 100000000, got \"many\"|--headless --frames many"
  "2|--frames needs a whole number from 0 to 100000000, got \"99999999999999999999\"|--headless --frames 99999999999999999999"
  "2|got \"100000001\"|--headless --frames 100000001"
  "2|got \"-1\"|--headless --frames -1"
  "2|got \"0x10\"|--headless --frames 0x10"
  "2|got \"2.5\"|--headless --frames 2.5"
  "2|--seed needs a whole number from 0 to 18446744073709551615, got \"18446744073709551616\"|--headless --seed 18446744073709551616"
  "2|--seed needs a whole number from 0 to 18446744073709551615, got \"99999999999999999999\"|--headless --seed 99999999999999999999"
  "2|--seed needs a whole number from 0 to 18446744073709551615, got \"-1\"|--headless --seed -1"
  "2|--level needs a whole number from 0 to 9999, got \"4294967296\"|--headless --level 4294967296"
  "2|--level needs a whole number from 0 to 9999, got \"10000\"|--headless --level 10000"
  "2|--dt needs seconds from 0.0001 to 1, got \"1e-300\"|--headless --dt 1e-300"
  "2|--dt needs seconds from 0.0001 to 1, got \"0\"|--headless --dt 0"
  "2|--dt needs seconds from 0.0001 to 1, got \"1.5\"|--headless --dt 1.5"
  "2|--dt needs seconds from 0.0001 to 1, got \"nan\"|--headless --dt nan"
  "2|--dt needs seconds from 0.0001 to 1, got \"0.02s\"|--headless --dt 0.02s"
  "2|--size needs WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"640x480junk\"|--size 640x480junk"
  "2|got \"640x\"|--size 640x"
  "2|got \"640*480\"|--size 640*480"
  "2|got \"640x-480\"|--size 640x-480"
  "2|got \"63x480\"|--size 63x480"
  "2|got \"640x8193\"|--size 640x8193"
  # values that are missing, empty, repeated or stray
  "2|--frames needs a value|--frames --headless"
  "2|--report needs a value|--headless --report"
  "2|--content needs a value|--headless --content="
  "2|--seed is given more than once|--headless --seed 1 --seed 2"
  "2|unexpected argument \"6\"|--headless --frames 5 6"
  "2|unknown option \"--bogus\"|--headless --bogus"
  "2|--mute takes no value, got \"--mute=false\"|--mute=false"
  # options that make no sense together
  "2|--headless excludes --fullscreen|--headless --fullscreen"
  "2|--headless excludes --size|--headless --size 640x480"
  "2|--headless excludes --screenshot|--headless --frames 1 --screenshot ${OUT}/shot.png"
  "2|--fullscreen excludes --size|--size 640x480 --fullscreen"
  "2|--level excludes --level-file|--headless --level 1 --level-file ${CONTENT}/levels/showcase.json"
  "2|--autoplay excludes --input|--headless --autoplay --input ${DATA}/weave_steer.json"
  "2|--screenshot requires --frames|--screenshot ${OUT}/shot.png"
  "2|--frames 0 needs --headless|--frames 0"
  "2|--report and --dump-scene both write \"-\"|--headless --report - --dump-scene -"
  # the edges that must still work; the level list is checked once the project is read
  "0||--headless ${plain} --frames 0"
  "0||--headless ${plain} --level 1 --frames 2 --dt 1 --seed 18446744073709551615"
  "0||--headless ${plain} --frames=3 --dt 0.0001 --seed 0 --level 0"
  "2|level 12 is not in the level list|--headless ${plain} --level 12"
  "2|level 9999 is not in the level list|--headless ${plain} --level 9999"
  "2|${OUT}/missing.json|--headless ${plain} --frames 100000000 --level-file ${OUT}/missing.json"
  "1|--headless|${plain} --size 64X64 --frames 1 --mute"
  "1|--headless|${plain} --size 8192x8192 --frames 100000000 --screenshot ${OUT}/shot.png --dt 1")
# botmarch-headless reads a command line as "botmarch --headless" followed by it. Where that
# changes the answer, it gives these instead (the command line of a case above | its answer).
set(headless_answers
  "--size 640x480 --fullscreen|2|--headless excludes --fullscreen"
  "--screenshot ${OUT}/shot.png|2|--headless excludes --screenshot"
  "--frames 0|0|"
  "${plain} --size 64X64 --frames 1 --mute|2|--headless excludes --size"
  "${plain} --size 8192x8192 --frames 100000000 --screenshot ${OUT}/shot.png --dt 1|2|--headless excludes --size")
set(answered "")
foreach(exe GAME BOTMARCH)
  foreach(c ${cases})
    split_row("${c}" status fragment line)
    foreach(answer ${headless_answers})
      split_row("${answer}" answer_line answer_status answer_fragment)
      if(exe STREQUAL "BOTMARCH" AND line STREQUAL answer_line)
        set(status "${answer_status}")
        set(fragment "${answer_fragment}")
        list(APPEND answered "${line}")
      endif()
    endforeach()
    separate_arguments(args UNIX_COMMAND "${line}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                            ${${exe}} ${args}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    get_filename_component(name "${${exe}}" NAME)
    if(NOT rc EQUAL status)
      message(FATAL_ERROR "${name} ${line}: expected exit status ${status}, got ${rc}: ${err}")
    endif()
    if(status EQUAL 0)
      if(NOT err STREQUAL "")
        message(FATAL_ERROR "${name} ${line}: expected nothing on stderr: ${err}")
      endif()
    else()
      string(FIND "${err}" "${fragment}" at)
      if(at EQUAL -1 OR NOT err MATCHES "^botmarch: [^\n]+\n$")
        message(FATAL_ERROR "${name} ${line}: expected one line with '${fragment}', got: ${err}")
      endif()
    endif()
  endforeach()
endforeach()
list(LENGTH answered answered_count)
list(LENGTH headless_answers answer_count)
if(NOT answered_count EQUAL answer_count)
  message(FATAL_ERROR "botmarch-headless's answers name command lines that are not among the cases: ${headless_answers}")
endif()

# Accepted values arrive as given: decimal even with a leading zero, the largest seed whole.
execute_process(COMMAND ${BOTMARCH} --headless --content ${CONTENT} --frames 010 --seed 18446744073709551615 --dt 0.5
                        --report ${OUT}/edges.json RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "edge values refused (${rc}): ${err}")
endif()
file(READ ${OUT}/edges.json report)
expect_json("${report}" frames "10")
expect_json("${report}" seed "18446744073709551615")
expect_json("${report}" dt "0.5")

# --help prints the usage text on stdout, even beside an option it would refuse; botmarch-headless
# lists no window option.
foreach(help --help -h)
  foreach(row "GAME|^botmarch: lead a robot army.*--screenshot PATH.*Exit status"
              "BOTMARCH|^botmarch-headless: lead a robot army.*--seed N.*Exit status")
    split_row("${row}" exe pattern)
    execute_process(COMMAND ${${exe}} ${help} --bogus RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "${pattern}"
       OR (exe STREQUAL "BOTMARCH" AND out MATCHES "\n  --(size|fullscreen|screenshot|headless) "))
      message(FATAL_ERROR "${${exe}} ${help}: expected its usage text and status 0, got ${rc}: ${out}${err}")
    endif()
  endforeach()
endforeach()

# 6. An input script presses a UI button by the operation it is bound to.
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

# 7. Files that are not good data, at the start (status 2) or asked for during play (status 1,
# the run plays on to its end and writes its report), and outputs that cannot be written
# (status 1). Every case ends with a message; none hangs, aborts or passes silently.
function(expect_run name status fragment)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL status)
    message(FATAL_ERROR "${name}: expected exit status ${status}, got ${rc}: ${err}")
  endif()
  string(FIND "${err}" "${fragment}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the message lacks '${fragment}': ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(files ${OUT}/files)
file(MAKE_DIRECTORY ${files}/folder)
file(WRITE ${files}/big.json "{\"objects\": [{\"name\": \"Spark\", \"position\": [0, 1e400, 0]}]}")
string(REPEAT "9" 400 digits)
file(WRITE ${files}/digits.json "{\"objects\": [{\"name\": \"Spark\", \"position\": [0, 0, ${digits}]}]}")
file(WRITE ${files}/twice.json "{\"objects\": [],\n \"name\": \"a\", \"objects\": []}")
file(WRITE ${files}/script.json "{\"events\": [{\"frame\": 1, \"mouseX\": -2e308}]}")
file(REMOVE ${files}/pipe)
execute_process(COMMAND mkfifo ${files}/pipe RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make a named pipe for the test")
endif()
set(level ${BOTMARCH} --headless --content ${DATA} --frames 2 --level-file)
expect_run("number beyond a double" 2 "big.json: line 1, column 48: the number 1e400 is beyond the range of a double" ${level} ${files}/big.json)
expect_run("400 digits" 2 "digits.json: line 1, column 51: the number 9999" ${level} ${files}/digits.json)
expect_run("duplicate key" 2 "twice.json: line 2, column 15: duplicate key \"objects\"" ${level} ${files}/twice.json)
expect_run("a folder" 2 "folder: is a directory" ${level} ${files}/folder)
expect_run("a named pipe" 2 "pipe: is not a regular file" ${level} ${files}/pipe)
expect_run("a device" 2 "/dev/zero: is not a regular file" ${level} /dev/zero)
expect_run("input script" 2 "script.json: line 1, column 36: the number -2e308" ${BOTMARCH} --headless --content ${DATA}
           --level-file ${DATA}/levels/platform_only.json --input ${files}/script.json)

# The win button of section 4's good level asks for the next level: each of these instead.
foreach(next big.json twice.json folder pipe)
  set(project ${files}/next-${next})
  file(MAKE_DIRECTORY ${project})
  file(WRITE ${project}/project.json "{\"levels\": [\"${flow}/levels/good.json\", \"${files}/${next}\"]}")
  expect_run("${next} during play" 1 "${files}/${next}: " ${BOTMARCH} --headless --content ${project} --frames 10
             --input ${flow}/win.json --report ${project}/report.json)
  file(READ ${project}/report.json report)
  expect_json("${report}" frames "10")
  expect_json("${report}" level "0")
endforeach()

# Paths that are not UTF-8 are written with \xNN for each such byte, in messages and reports.
string(ASCII 255 ff)
set(odd ${files}/odd${ff})
file(COPY ${DATA}/ DESTINATION ${odd})
expect_run("odd path in a message" 2 "${files}/odd\\xFF/none.json: cannot open the file" ${level} ${odd}/none.json)
expect_run("odd path in the report" 0 "" ${BOTMARCH} --headless --content ${odd} --level-file ${odd}/levels/platform_only.json
           --frames 2 --report ${files}/odd-report.json)
file(READ ${files}/odd-report.json report)
expect_json("${report}" levelFile "${files}/odd\\xFF/levels/platform_only.json")

set(good ${level} ${DATA}/levels/platform_only.json)
expect_run("report to a full disk" 1 "/dev/full: cannot write the file (No space left on device)" ${good} --report /dev/full)
expect_run("dump to a full disk" 1 "/dev/full: cannot write the file" ${good} --dump-scene /dev/full)
expect_run("report to a missing folder" 1 "${files}/none/r.json: cannot write the file" ${good} --report ${files}/none/r.json)
expect_run("report to a full standard output" 1 "standard output: cannot write the file"
           sh -c "\"$@\" > /dev/full" sh ${good} --report -)
expect_run("report to a closed standard output" 1 "standard output: cannot write the file"
           sh -c "\"$@\" >&-" sh ${good} --report -)
expect_run("report to standard output" 0 "" ${good} --report -)
expect_json("${out}" frames "2")

# 8. The third level is a minefield: a player who steers through it (tests/data/minefield_steer.json
# holds the joystick of one) wins with at least a third of the army's 40 robots; with the joystick
# at rest the mines and obstacle walls cost robots.
set(minefield ${BOTMARCH} --headless --content ${CONTENT} --level 2 --frames 3600)
expect_run("minefield steered" 0 "" ${minefield} --input ${DATA}/minefield_steer.json --report -)
expect_json("${out}" outcome "won")
string(JSON left GET "${out}" robotSize)
if(left LESS 14)
  message(FATAL_ERROR "the steered minefield was won with ${left} robots, fewer than a third of 40")
endif()
expect_run("minefield at rest" 0 "" ${minefield} --report -)
string(JSON left GET "${out}" robotSize)
if(NOT left LESS 40)
  message(FATAL_ERROR "with the joystick at rest the minefield cost no robots")
endif()

# 9. The fourth level is a run of gates: a player who steers through the good gates and the
# clusters of stray robots (tests/data/gate_run_steer.json) wins with more robots than the army
# starts with, and more than the army at rest, which takes no gate and meets the mines.
set(gaterun ${BOTMARCH} --headless --content ${CONTENT} --level 3 --frames 3400)
expect_run("gate run steered" 0 "" ${gaterun} --input ${DATA}/gate_run_steer.json --report -)
expect_json("${out}" outcome "won")
string(JSON steered GET "${out}" robotSize)
if(NOT steered GREATER 40)
  message(FATAL_ERROR "the steered gate run was won with ${steered} robots, no more than the 40 it started with")
endif()
expect_run("gate run at rest" 0 "" ${gaterun} --report -)
string(JSON rest GET "${out}" robotSize)
if(NOT steered GREATER rest)
  message(FATAL_ERROR "steering through the gate run (${steered} robots) did no better than the joystick at rest (${rest})")
endif()

# expect_steered_win(<name> <soldiers> <tanks> <barriers> <run...>): the run with the level's
# steering script (DATA/<name>_steer.json) is won with every fight of the level fought; the robots
# left are in `steered`.
function(expect_steered_win name soldiers tanks barriers)
  expect_run("${name} steered" 0 "" ${ARGN} --input ${DATA}/${name}_steer.json)
  expect_json("${out}" outcome "won")
  expect_json("${out}" soldiersKilled "${soldiers}")
  expect_json("${out}" tanksDestroyed "${tanks}")
  expect_json("${out}" barriersBurst "${barriers}")
  string(JSON left GET "${out}" robotSize)
  set(steered ${left} PARENT_SCOPE)
endfunction()

# 10. The fifth and sixth levels are fights: soldier squads (Ambush) and tanks behind barriers
# (Armour). Each ends, won or lost, with the joystick at rest; a player who steers through the
# good gates (tests/data/ambush_steer.json, armour_steer.json) wins with more robots than the
# army starts with, and with more than the army at rest. Every fight of the level was fought.
foreach(row "4|ambush|15|0|0" "5|armour|5|3|3")
  split_row("${row}" index name soldiers tanks barriers)
  set(run ${BOTMARCH} --headless --content ${CONTENT} --level ${index} --frames 4000 --report -)
  expect_run("${name} at rest" 0 "" ${run})
  string(JSON outcome GET "${out}" outcome)
  if(outcome STREQUAL "running")
    message(FATAL_ERROR "${name} at rest had no outcome after 4000 frames")
  endif()
  string(JSON rest GET "${out}" robotSize)
  expect_steered_win(${name} ${soldiers} ${tanks} ${barriers} ${run})
  if(NOT steered GREATER 40 OR NOT steered GREATER rest)
    message(FATAL_ERROR "steering through ${name} won with ${steered} robots: not more than 40 and the ${rest} at rest")
  endif()
endforeach()

# 10b. The campaign after Armour: each of its levels is lost with the joystick at rest (a level
# that plays itself is no game) and won by its steering script with every fight fought, the robots
# left falling from one level to the next (the sixth and last ends with few).
# index | name | soldiers killed | tanks | barriers
set(previous 1000000)
foreach(row "6|dunes|5|2|1" "7|night_city|7|1|1" "8|ice_cave|5|2|1" "9|volcano|13|3|1" "10|factory|7|3|2"
            "11|marsh|13|3|1")
  split_row("${row}" index name soldiers tanks barriers)
  set(run ${BOTMARCH} --headless --content ${CONTENT} --level ${index} --frames 4400 --report -)
  expect_run("${name} at rest" 0 "" ${run})
  expect_json("${out}" outcome "failed")
  expect_steered_win(${name} ${soldiers} ${tanks} ${barriers} ${run})
  if(NOT steered LESS previous)
    message(FATAL_ERROR "${name} steered was won with ${steered} robots, not fewer than the level before (${previous})")
  endif()
  set(previous ${steered})
endforeach()
if(previous GREATER 30)
  message(FATAL_ERROR "the campaign's last level was won with ${previous} robots: it should end with few")
endif()

# 11. The older crowd scheme plays in its own level, outside the level list: the debug canvas's
# first button adds ten robots to the crowd's twelve, counted and cloned.
set(legacy ${BOTMARCH} --headless --content ${CONTENT} --level-file ${CONTENT}/levels/legacy.json --frames 10 --report -)
file(WRITE ${OUT}/legacy_add10.json "{\"events\": [{\"frame\": 5, \"press\": \"CanvasCont.Add10\"}]}")
foreach(row "|12" "--input;${OUT}/legacy_add10.json|22")
  string(REPLACE "|" ";" fields "${row}")
  list(POP_BACK fields robots)
  expect_run("legacy level ${robots}" 0 "" ${legacy} ${fields})
  expect_json("${out}" crowd count "${robots}")
  expect_json("${out}" crowd robots "${robots}")
endforeach()

# 12. botmarch-headless is botmarch --headless without the window path: the same levels, with the
# defaults of both (seed, screen size, frame time), give the same report and scene dump, byte for
# byte. Level 0 fits its camera to the screen; level 4's robots draw random deaths.
foreach(row "0|weave_steer.json" "4|ambush_steer.json")
  split_row("${row}" index script)
  set(run --content ${CONTENT} --level ${index} --frames 1200 --input ${DATA}/${script})
  expect_run("botmarch --headless, level ${index}" 0 "" ${GAME} --headless ${run}
             --report ${OUT}/game-report-${index}.json --dump-scene ${OUT}/game-dump-${index}.json)
  expect_run("botmarch-headless, level ${index}" 0 "" ${BOTMARCH} ${run}
             --report ${OUT}/headless-report-${index}.json --dump-scene ${OUT}/headless-dump-${index}.json)
  foreach(file report dump)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/game-${file}-${index}.json
                            ${OUT}/headless-${file}-${index}.json RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "level ${index}: botmarch-headless wrote another ${file} than botmarch --headless "
                          "(${OUT}/game-${file}-${index}.json, ${OUT}/headless-${file}-${index}.json)")
    endif()
  endforeach()
endforeach()
