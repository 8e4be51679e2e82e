# modinv_architecture(<machine> <prefix>) reads the row of
# packaging/architectures.txt for <machine>, as `uname -m` names it, into
# <prefix>_<column> in the caller's scope for every column that the table's
# header names (static-pie as static_pie), or stops naming the machines that
# the table has.
set(modinv_architectures_table ${CMAKE_CURRENT_LIST_DIR}/../packaging/architectures.txt)

function(modinv_architecture machine prefix)
  file(STRINGS ${modinv_architectures_table} rows REGEX "^[^#]" ENCODING UTF-8)
  list(FILTER rows INCLUDE REGEX "[^ ]")
  list(POP_FRONT rows header)
  string(REPLACE "|" ";" columns "${header}")
  list(TRANSFORM columns STRIP)
  list(TRANSFORM columns REPLACE "-" "_")
  set(machines "")
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" cells "${row}")
    list(TRANSFORM cells STRIP)
    foreach(column cell IN ZIP_LISTS columns cells)
      set(row_${column} "${cell}")
    endforeach()
    list(APPEND machines ${row_machine})
    if(row_machine STREQUAL machine)
      foreach(column IN LISTS columns)
        set(${prefix}_${column} "${row_${column}}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
  list(JOIN machines ", " machines)
  message(FATAL_ERROR "No Linux machine '${machine}' in packaging/architectures.txt; it has ${machines}")
endfunction()
