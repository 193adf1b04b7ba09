# The windowed game under a virtual display: a screenshot is written, the simulation matches a
# headless run with the same input, and without a display the game says so and exits 1.
# Run by CTest with -DBOTMARCH=<exe> -DCONTENT=<content> -DOUT=<scratch folder>.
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
file(SIZE ${OUT}/shot.png png_size)
if(png_size LESS 10000)
  message(FATAL_ERROR "the screenshot is suspiciously small (${png_size} bytes)")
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
