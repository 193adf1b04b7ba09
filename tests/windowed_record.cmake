# Recording a windowed run and playing the recording back headless: real keys and pointer
# drags, sent to the window by an X client (xdotool) under a virtual display, and the run's own
# input script, all reach the recording; the replay ends with the same report and scene dump,
# byte for byte. Keys pressed while the game is paused never reach a frame. Run by CTest with
# -DBOTMARCH=<exe> -DCONTENT=<content> -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
find_program(XVFB_RUN xvfb-run REQUIRED)
find_program(XDOTOOL xdotool REQUIRED)
file(REMOVE ${OUT}/recording.json ${OUT}/windowed-report.json ${OUT}/windowed-dump.json)

# The run's own script restarts the level on frame 3 and holds the joystick for a while.
file(WRITE ${OUT}/script.json
     "{\"events\": [{\"frame\": 3, \"restart\": true}, {\"frame\": 4, \"joystick\": 0.25}, {\"frame\": 40, \"joystick\": null}]}")
# The player: steers right, drags the pointer, pauses (and presses left while paused), plays
# on, restarts with R and quits with Escape. The pauses between keys let frames run; what the
# game makes of them is whatever it recorded, so their length is no part of the outcome.
file(WRITE ${OUT}/player.sh [=[
"$@" &
game=$!
win=$(xdotool search --sync --name '^botmarch$' | head -n 1)
xdotool windowfocus --sync "$win"
sleep 0.5
xdotool keydown Right sleep 0.5 keyup Right
xdotool mousemove --window "$win" 270 700 mousedown 1 mousemove --window "$win" 330 700 sleep 0.3 mouseup 1
xdotool key p keydown Left sleep 0.5 keyup Left key p
sleep 0.3
xdotool key r
sleep 0.5
xdotool key Escape
wait $game
]=])
set(run --content ${CONTENT} --level 3)
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" sh ${OUT}/player.sh ${BOTMARCH} ${run} --mute
                        --input ${OUT}/script.json --record ${OUT}/recording.json
                        --report ${OUT}/windowed-report.json --dump-scene ${OUT}/windowed-dump.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "the recorded windowed run failed (${rc}) or was not quiet: ${err}")
endif()

file(READ ${OUT}/recording.json recording)
# pattern, then what it stands for
set(expected
  "\"frame\":3,[^}]*\"restart\":true" "the script's restart"
  "\"frame\":4,[^}]*\"joystick\":0.25" "the script's joystick"
  "\"frame\":40,[^}]*\"joystick\":null" "the script giving the joystick back"
  "\"right\":true" "the right arrow"
  "\"pointerHeld\":true" "the pointer going down"
  "\"pointerHeld\":false" "the pointer going up"
  "\"frame\":([4-9]|[1-9][0-9]+),[^}]*\"restart\":true" "the R key")
list(LENGTH expected n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET expected ${i} pattern)
  list(GET expected ${j} what)
  if(NOT recording MATCHES "${pattern}")
    message(FATAL_ERROR "the recording misses ${what}:\n${recording}")
  endif()
endforeach()
if(recording MATCHES "\"left\"")
  message(FATAL_ERROR "a key pressed and released while paused reached a frame:\n${recording}")
endif()

execute_process(COMMAND ${BOTMARCH} --headless ${run} --input ${OUT}/recording.json
                        --report ${OUT}/replay-report.json --dump-scene ${OUT}/replay-dump.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay failed (${rc}): ${err}")
endif()
foreach(kind report dump)
  file(READ ${OUT}/windowed-${kind}.json windowed)
  file(READ ${OUT}/replay-${kind}.json replay)
  if(NOT windowed STREQUAL replay)
    message(FATAL_ERROR "the replay's ${kind} differs from the windowed run's (${OUT}/windowed-${kind}.json, ${OUT}/replay-${kind}.json)")
  endif()
endforeach()
