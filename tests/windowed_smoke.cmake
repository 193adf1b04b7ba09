# The windowed game under a virtual display: a screenshot is written, the simulation matches a
# headless run with the same input, and without a display (none named, or none answering at
# DISPLAY) the game says so and exits 1, unless an invisible driver is asked for. Sound:
# without a device the game says so in one line of its own, and a button's sound reaches SDL's
# disk driver. Run by CTest with -DBOTMARCH=<exe> -DCONTENT=<content> -DDATA=<tests/data>
# -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
find_program(XVFB_RUN xvfb-run REQUIRED)
set(level ${CONTENT}/levels/showcase.json)
file(WRITE ${OUT}/script.json "{\"events\": [{\"frame\": 3, \"press\": \"Effect.Replay\"}, {\"frame\": 4, \"joystick\": 0.5}]}")
set(common --content ${CONTENT} --level-file ${level} --frames 20 --dt 0.0166667 --input ${OUT}/script.json)

execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BOTMARCH} ${common} --mute
                        --screenshot ${OUT}/shot.png --dump-scene ${OUT}/windowed.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windowed run failed (${rc}): ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "a muted windowed run should print nothing: ${err}")
endif()
file(SIZE ${OUT}/shot.png png_size)
if(png_size LESS 10000)
  message(FATAL_ERROR "the screenshot is suspiciously small (${png_size} bytes)")
endif()

# Full screen asked for where no window manager grants it: the window keeps its 540 x 960, and
# the game must draw into what the window really has, not into the screen SDL believes it got.
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BOTMARCH} ${common} --mute --fullscreen
                        --screenshot ${OUT}/fullscreen.png
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fullscreen run failed (${rc}): ${err}")
endif()
file(READ ${OUT}/fullscreen.png png_size OFFSET 16 LIMIT 8 HEX)  # the header's width and height
if(NOT png_size STREQUAL "0000021c000003c0")
  message(FATAL_ERROR "fullscreen without a window manager: the picture should be the window's 540x960, got (hex) ${png_size}")
endif()

execute_process(COMMAND ${BOTMARCH} --headless ${common} --dump-scene ${OUT}/headless.json RESULT_VARIABLE rc)
file(READ ${OUT}/windowed.json windowed)
file(READ ${OUT}/headless.json headless)
if(NOT windowed STREQUAL headless)
  message(FATAL_ERROR "the windowed and headless runs of the same script ended in different scenes")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        ${BOTMARCH} --content ${CONTENT} --frames 1 --mute
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "without a display: expected exit status 1, got ${rc}: ${err}")
endif()
string(FIND "${err}" "--headless" hint)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines line_count)
if(hint EQUAL -1 OR line_count GREATER 1)
  message(FATAL_ERROR "without a display the game should say so in one line: ${err}")
endif()

# DISPLAY names a display no X server answers at (the virtual ones above start from :99): SDL
# must not fall back to a driver that plays unseen. One line, status 1.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:7931 --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        ${BOTMARCH} --content ${CONTENT} --frames 5 --mute
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^botmarch: no display: [^\n]*DISPLAY=:7931[^\n]*--headless\n$")
  message(FATAL_ERROR "with no X server at DISPLAY: expected one line \"no display\" and status 1, got ${rc}: ${err}")
endif()

# The invisible driver still plays when it is asked for by name.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen
                        ${BOTMARCH} --content ${CONTENT} --frames 5 --mute
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "SDL_VIDEODRIVER=offscreen asked for by name: expected a quiet run, got ${rc}: ${err}")
endif()

# Sound. A device that cannot be opened: one line of the game's, nothing else, whichever way the
# driver fails. ALSA told to open a device that does not exist also makes the ALSA library print
# its own errors; a sound server that cannot be reached and a driver this SDL lacks fail in SDL.
set(sounds --content ${DATA} --level-file ${DATA}/levels/sounds.json)
file(WRITE ${OUT}/boom.json "{\"events\": [{\"frame\": 2, \"press\": \"AudioSource.Play\"}]}")
foreach(audio "SDL_AUDIODRIVER=alsa;AUDIODEV=botmarch-no-such-device"
              "SDL_AUDIODRIVER=pulseaudio;PULSE_SERVER=botmarch-no-such-host.invalid"
              "SDL_AUDIODRIVER=botmarch-no-such-driver")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${audio}
                          ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BOTMARCH} ${sounds} --frames 5 --input ${OUT}/boom.json
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windowed run without a sound device (${audio}) failed (${rc}): ${err}")
  endif()
  if(NOT err MATCHES "^botmarch: no sound device \\([^\n]+\\); playing silently\n$")
    message(FATAL_ERROR "without a sound device (${audio}) the game should say so in one line of its own: ${err}")
  endif()
endforeach()

# The disk driver writes what the mixer makes: a pressed button's clip shows up in the file.
file(REMOVE ${OUT}/sound.raw)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${OUT}/sound.raw
                        ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BOTMARCH} ${sounds} --frames 240 --input ${OUT}/boom.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "windowed run on the disk sound driver failed (${rc}) or was not quiet: ${err}")
endif()
if(NOT EXISTS ${OUT}/sound.raw)
  message(FATAL_ERROR "the disk sound driver wrote no file")
endif()
file(READ ${OUT}/sound.raw raw HEX)
if(NOT raw MATCHES "[1-9a-f]")
  message(FATAL_ERROR "the disk sound driver got only silence: the pressed button's clip never played")
endif()

# The screen's size is known when the level is made, in a window as headless: the screen fit of
# the first level sees the window's shape (960 x 540: 55 degrees) and the headless 540 x 960
# (60 degrees) on its first frame.
function(screen_fit_of dump out_ratio out_fov)
  file(READ ${dump} text)
  # Read by pattern: the level has one camera and one screen fit, and the scene is too big to
  # walk as JSON here.
  string(REGEX MATCH "\"aspectRatio\": ([0-9.e+-]+)" found "${text}")
  set(${out_ratio} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCH "\"fieldOfView\": ([0-9.e+-]+)" found "${text}")
  set(${out_fov} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BOTMARCH} --content ${CONTENT} --level 0 --frames 1
                        --size 960x540 --mute --dump-scene ${OUT}/landscape.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windowed landscape run failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${BOTMARCH} --headless --content ${CONTENT} --level 0 --frames 1 --dump-scene ${OUT}/portrait.json
                RESULT_VARIABLE rc)
screen_fit_of(${OUT}/landscape.json ratio fov)
if(NOT ratio MATCHES "^1\\.777" OR NOT fov EQUAL 55)
  message(FATAL_ERROR "a 960 x 540 window: expected aspect ratio 1.777... and 55 degrees, got ${ratio} and ${fov}")
endif()
screen_fit_of(${OUT}/portrait.json ratio fov)
if(NOT ratio EQUAL 0.5625 OR NOT fov EQUAL 60)
  message(FATAL_ERROR "headless: expected aspect ratio 0.5625 and 60 degrees, got ${ratio} and ${fov}")
endif()
