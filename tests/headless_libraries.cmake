# The headless executable and the test executables load none of the front end's libraries: for
# each executable, every shared object that the dynamic loader would load for it (ldd, so also
# those that another library pulls in) is checked against the libraries it must not load, and
# each one found is named with the executable.
#
#   cmake -DCHECKS=<exe>=<lib>,<lib>...|<exe>=... -P tests/headless_libraries.cmake
#
# A library is named without "lib" and its version: "SDL2" stands for libSDL2-2.0.so.0, "GL" for
# libGL.so.1 (not libGLX.so.0, which is named "GLX").
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/report_faults.cmake)
find_program(LDD ldd REQUIRED)
string(REPLACE "|" ";" checks "${CHECKS}")
if(NOT checks)
  message(FATAL_ERROR "no executables to check")
endif()

set(faults)
foreach(check IN LISTS checks)
  string(FIND "${check}" "=" eq)
  string(SUBSTRING "${check}" 0 ${eq} exe)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${check}" ${after} -1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  get_filename_component(name ${exe} NAME)
  execute_process(COMMAND ${LDD} ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${exe} failed (${rc}): ${out}${err}")
  endif()
  string(REPLACE "\n" ";" loaded "${out}")
  foreach(line IN LISTS loaded)
    if(NOT line MATCHES "^[ \t]*(lib[^ \t]+\\.so[^ \t]*)")
      continue()
    endif()
    set(soname ${CMAKE_MATCH_1})
    foreach(lib IN LISTS forbidden)
      string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${lib}")
      if(soname MATCHES "^lib${pattern}[-.]")
        list(APPEND faults "${name} loads ${soname} (${lib}: the front end's)")
      endif()
    endforeach()
  endforeach()
endforeach()

report_faults(faults "front-end libraries where none may be")
list(LENGTH checks count)
message(STATUS "${count} executables load none of the front end's libraries")
