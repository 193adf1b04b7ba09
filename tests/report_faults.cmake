# For the checks run with cmake -P: report_faults(<list variable> <what the faults break>) prints
# each fault on a line of its own, as written (a FATAL_ERROR's text would be indented and
# wrapped), then fails with their count; it does nothing when the list is empty.
function(report_faults list what)
  if(NOT ${list})
    return()
  endif()
  foreach(fault IN LISTS ${list})
    message("${fault}")
  endforeach()
  list(LENGTH ${list} count)
  message(FATAL_ERROR "${what}: ${count} found")
endfunction()
