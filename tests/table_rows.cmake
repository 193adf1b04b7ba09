# Shared by the test scripts that run tables of cases (each sets CMP0007, so that an empty
# field of a row stays a field).

# split_row(<"a|b|c"> <var...>): the fields of one row of a table of cases, in order.
function(split_row row)
  string(REPLACE "|" ";" fields "${row}")
  set(i 0)
  foreach(var ${ARGN})
    list(GET fields ${i} field)
    set(${var} "${field}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()
