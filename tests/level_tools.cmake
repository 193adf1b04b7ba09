# The designer's tools from the outside: "check" on broken level fixtures (one fault each, its
# message and exit 2) and on a clean one, and the command-line mistakes of "check", "preview"
# and "icon".
# Run by CTest with -DHEADLESS=<botmarch-headless> -DGAME=<botmarch> -DDATA=<tests/data>
# -DOUT=<scratch folder>.
file(MAKE_DIRECTORY ${OUT})
cmake_policy(SET CMP0007 NEW)  # a table row's empty field stays a field

set(failures "")
include(${CMAKE_CURRENT_LIST_DIR}/table_rows.cmake)

# run(<name> <expected exit> <fragment of the output or ""> <command...>): the command's exit
# status and, when given, a fragment its output must hold; "" also asks for no output at all.
function(run name expected fragment)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(NOT rc STREQUAL expected)
    set(failures "${failures}\n${name}: exit ${rc}, expected ${expected}: ${all}" PARENT_SCOPE)
  elseif(fragment STREQUAL "" AND NOT all STREQUAL "")
    set(failures "${failures}\n${name}: expected no output, got: ${all}" PARENT_SCOPE)
  elseif(NOT fragment STREQUAL "")
    string(FIND "${all}" "${fragment}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n${name}: expected \"${fragment}\" in: ${all}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# 1. check: one fixture a row, "file|expected exit|fragment of its line". The fixtures are
# copies of base.json with one thing broken; base.json itself is clean. short_track.json is
# listed in the fixtures' project, so its playing time counts.
set(check_cases
  "base.json|0|"
  "wall_one_gate.json|2|/objects/9/children/1: WallParent on \"Gates/Lone Wall\": a wall needs exactly 2 gates (IncreaserDecreaser children), it has 1"
  "broken_other.json|2|other is the collider of \"Gates/Wall 1/Left\", not of the other gate of its wall (\"Gates/Wall 1/Right\")"
  "divide_by_zero.json|2|IncreaserDecreaser on \"Gates/Wall 1/Right\": a division gate needs a value of at least 1, got 0"
  "times_zero.json|2|a multiplication gate needs a value of at least 1, got 0"
  "negative_addition.json|2|an addition gate needs a value that is not negative, got -5"
  "idle_object_gate.json|2|switches decreaseObjects off, and that list is empty: the gate does nothing"
  "stray_off_road.json|2|/objects/10/children/0: stray robot on \"Strays/Stray 1/Robot\": lies 15.0 from the middle of the track, off the road"
  "mine_past_finish.json|2|Mine on \"Hazards/Mine 1\": lies 15.0 past the end of the track (200.0 long)"
  "soldiers_out_of_reach.json|2|SoldierCollectionParent on \"Enemies/Squad 1\": is 20.0 from the middle of the track, beyond the army's soldierDetectDist (10.0)"
  "soldier_off_road.json|2|/objects/12/children/2: Soldier on \"Enemies/Lookout\": lies 20.0 from the middle of the track, off the road"
  "tank_out_of_reach.json|2|Tank on \"Enemies/Tank 1\": is 32.8 from the middle of the track, beyond the army's tankDetectDist (15.0)"
  "short_track.json|2|17.0 s of play, a level in the level list needs 30.0 to 60.0 s"
  "empty_track_reference.json|2|PlayerRobot on \"Army\": trackPath is empty: the army has no track to run along"
  "malformed.json|2|malformed.json: line 2, column 20: malformed JSON")
foreach(row ${check_cases})
  split_row("${row}" file expected fragment)
  run("check ${file}" ${expected} "${fragment}" ${HEADLESS} check --content ${DATA}/check ${DATA}/check/${file})
endforeach()
# Every broken file gets its own lines in one run, and one bad file makes the run fail.
run("check several" 2 "stray_off_road.json: /objects/10" ${HEADLESS} check --content ${DATA}/check
    ${DATA}/check/base.json ${DATA}/check/stray_off_road.json ${DATA}/check/times_zero.json)
run("check several, both" 2 "times_zero.json: /objects/9" ${HEADLESS} check --content ${DATA}/check
    ${DATA}/check/base.json ${DATA}/check/stray_off_road.json ${DATA}/check/times_zero.json)
# The full botmarch checks the same.
run("check in botmarch" 2 "trackPath is empty" ${GAME} check --content ${DATA}/check ${DATA}/check/empty_track_reference.json)

# 2. Command-line mistakes: "name|expected exit|fragment|arguments, comma-separated".
set(base ${DATA}/check/base.json)
set(cli_cases
  "check without files|2|botmarch check: needs at least one level file|check"
  "check of a missing file|2|no_such_level.json: cannot open the file|check,--content,${DATA}/check,${DATA}/check/no_such_level.json"
  "preview without --out|2|botmarch preview: needs --out PNG|preview,--content,${DATA}/check,${base}"
  "preview without a level|2|botmarch preview: needs a level|preview,--out,${OUT}/x.png"
  "preview of a missing file|2|no_such_level.json: cannot open the file|preview,--content,${DATA}/check,${DATA}/check/no_such_level.json,--out,${OUT}/x.png"
  "preview of a level not in the list|2|level 7 is not in the level list (2 levels)|preview,--content,${DATA}/check,7,--out,${OUT}/x.png"
  "preview of a broken level|2|a division gate needs a value of at least 1|preview,--content,${DATA}/check,${DATA}/check/divide_by_zero.json,--out,${OUT}/x.png"
  "preview to an unwritable path|2|no-such-folder/x.png: cannot write the file|preview,--content,${DATA}/check,${base},--out,${OUT}/no-such-folder/x.png"
  "icon without a file|2|botmarch icon: needs the PNG to write|icon,--size,64x64"
  "icon of a size out of range|2|--size needs WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"16x16\"|icon,${OUT}/icon.png,--size,16x16")
foreach(row ${cli_cases})
  split_row("${row}" name expected fragment args)
  string(REPLACE "," ";" args "${args}")
  run("${name}" ${expected} "${fragment}" ${GAME} ${args})
endforeach()
run("preview in botmarch-headless" 2 "preview needs the full botmarch" ${HEADLESS} preview 0 --out ${OUT}/x.png)
run("icon in botmarch-headless" 2 "icon needs the full botmarch" ${HEADLESS} icon ${OUT}/icon.png)

# 3. A preview that works writes a PNG, by level number as by file.
file(REMOVE ${OUT}/level1.png)
run("preview by number" 0 "" ${GAME} preview 1 --content ${DATA}/check --out ${OUT}/level1.png)
if(NOT EXISTS ${OUT}/level1.png)
  set(failures "${failures}\npreview by number wrote no file")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "level tools:${failures}")
endif()
