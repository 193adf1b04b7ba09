# The installed game runs from wherever its prefix is moved to: it is installed into a scratch
# prefix, the prefix is moved, and from there the headless game plays the first level on
# autopilot to a win and the level check passes every installed level. An executable with no
# data beside it says where it looked, and an explicit content folder still serves it. With the
# front end, the prefix also holds the font with its licence, the .desktop file and the icons,
# and the moved game draws its icon.
# Run by CTest with -DBUILD=<build folder> -DOUT=<scratch folder> -DFRONTEND=<ON|OFF>.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${OUT}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()
file(RENAME ${OUT}/prefix ${OUT}/elsewhere/moved)
set(moved ${OUT}/elsewhere/moved)
# Nothing from the environment may point the game at its data.
set(clean ${CMAKE_COMMAND} -E env --unset=BOTMARCH_CONTENT --unset=BOTMARCH_FONT)

execute_process(COMMAND ${clean} ${moved}/bin/botmarch-headless --level 0 --autoplay --report -
                RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the moved botmarch-headless failed (${rc}): ${err}")
endif()
string(JSON outcome ERROR_VARIABLE json_error GET "${report}" autoplay outcome)
string(JSON level_file ERROR_VARIABLE json_error GET "${report}" levelFile)
if(NOT outcome STREQUAL "won")
  message(FATAL_ERROR "the moved game's autopilot should win level 0, got \"${outcome}\" ${json_error}")
endif()
string(FIND "${level_file}" "${moved}/share/botmarch/content/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the moved game played ${level_file}, not its installed content")
endif()

file(GLOB levels ${moved}/share/botmarch/content/levels/*.json)
execute_process(COMMAND ${clean} ${moved}/bin/botmarch check ${levels} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR levels STREQUAL "")
  message(FATAL_ERROR "botmarch check of the installed levels (${levels}) failed (${rc}): ${out}${err}")
endif()

# An executable without its data: the error names every place it looked.
file(COPY ${moved}/bin/botmarch-headless DESTINATION ${OUT}/bare/bin)
execute_process(COMMAND ${clean} ${OUT}/bare/bin/botmarch-headless --level 0 --frames 1
                RESULT_VARIABLE rc ERROR_VARIABLE err)
foreach(fragment "no content folder" "${OUT}/bare/share/botmarch/content" "${OUT}/bare/content" "--content DIR")
  string(FIND "${err}" "${fragment}" at)
  if(NOT rc EQUAL 2 OR at EQUAL -1)
    message(FATAL_ERROR "without content: expected exit 2 and \"${fragment}\", got ${rc}: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env BOTMARCH_CONTENT=${moved}/share/botmarch/content
                        ${OUT}/bare/bin/botmarch-headless --level 0 --frames 1 RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "BOTMARCH_CONTENT should serve an executable without data beside it (${rc}): ${err}")
endif()

if(FRONTEND)
  # The moved game draws its icon from the scene in its installed content.
  find_program(XVFB_RUN xvfb-run REQUIRED)
  execute_process(COMMAND ${clean} ${XVFB_RUN} -a -s "-screen 0 640x480x24" ${moved}/bin/botmarch icon ${OUT}/icon.png
                          --size 96x64 RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/icon.png)
    message(FATAL_ERROR "the moved botmarch icon failed (${rc}): ${err}")
  endif()
  file(READ ${OUT}/icon.png header HEX OFFSET 16 LIMIT 8)  # the PNG's width and height
  if(NOT header STREQUAL "0000006000000040")
    message(FATAL_ERROR "the icon should be 96 x 64 pixels, its header says ${header}")
  endif()
  foreach(file share/botmarch/fonts/DejaVuSans-Bold.ttf share/botmarch/fonts/DejaVu-LICENCE
               share/applications/botmarch.desktop share/icons/hicolor/64x64/apps/botmarch.png
               share/icons/hicolor/256x256/apps/botmarch.png)
    if(NOT EXISTS ${moved}/${file})
      message(FATAL_ERROR "the install lacks ${file}")
    endif()
  endforeach()
endif()
