# The game folders see the standard library and platform/ only: every #include in them names a
# C++ standard library header, nlohmann-json (the data library that platform/'s own headers
# hand out), a header of platform/ itself or of platform/physics/, or a header of the game
# folders. The front end (platform/'s backend folders render/, audio/, canvas/, and SDL2, GL,
# cairo, stb, Bullet) is refused, each include with its file:line. One #include per line, as the
# project writes them.
#
#   cmake -DROOT=<folder that holds src/> -P tests/layer_includes.cmake
#
# ROOT is the project (its tests give it a small tree of their own, tests/data/layers, whose
# faults must be found).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/report_faults.cmake)
set(game_folders army autoplay gates units enemies presentation legacy)
set(std_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
  climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
  filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

set(files)
foreach(folder ${game_folders})
  file(GLOB_RECURSE found ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
file(GLOB found ${ROOT}/src/game_components.h ${ROOT}/src/game_components.cpp)
list(APPEND files ${found})
if(NOT files)
  message(FATAL_ERROR "no source files of the game folders under ${ROOT}/src")
endif()
list(JOIN game_folders "|" game_alternatives)

set(faults)
foreach(path ${files})
  file(READ ${path} text)
  # One list entry per line: semicolons would split lines and square brackets keep a list's
  # separators from splitting, so they go first.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  file(RELATIVE_PATH shown ${ROOT} ${path})
  get_filename_component(here ${path} DIRECTORY)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      list(APPEND faults "${shown}:${number}: ${line}: an include this check cannot read")
      continue()
    endif()
    set(quote ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(spelled "\"${name}\"")
    if(quote STREQUAL "<")
      set(spelled "<${name}>")
    endif()
    set(reason "")
    if(quote STREQUAL "<")
      if(NOT name IN_LIST std_headers AND NOT name STREQUAL "nlohmann/json.hpp")
        set(reason "not a standard library header")
      endif()
    elseif(name MATCHES "^platform/(render|audio|canvas)/")
      set(reason "a front-end backend")
    elseif(name MATCHES "^platform/([^/]+/)?")
      if(NOT name MATCHES "^platform/(physics/)?[^/]+$")
        set(reason "a platform/ folder the game may not see")
      endif()
    elseif(NOT name MATCHES "^(${game_alternatives})/[^/]+$" AND NOT name STREQUAL "game_components.h"
           AND NOT (name MATCHES "^[^/]+$" AND EXISTS ${here}/${name}))
      set(reason "not a header of platform/ or of the game folders")
    endif()
    if(reason)
      list(APPEND faults "${shown}:${number}: #include ${spelled}: ${reason}")
    endif()
  endforeach()
endforeach()

report_faults(faults "includes that the game folders may not have")
list(LENGTH files count)
message(STATUS "${count} files of the game folders include the standard library and platform/ only")
