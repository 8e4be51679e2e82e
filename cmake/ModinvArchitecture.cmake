# modinv_architecture(<machine> <prefix>) reads the row of
# packaging/architectures.txt for <machine>, as `uname -m` names it, into
# <prefix>_triplet, _qemu, _elf, _static_pie, _deb, _rpm and _words in the
# caller's scope, or stops naming the machines that the table has.
set(modinv_architectures_table ${CMAKE_CURRENT_LIST_DIR}/../packaging/architectures.txt)

function(modinv_architecture machine prefix)
  file(STRINGS ${modinv_architectures_table} rows REGEX "^[^#]")
  set(machines "")
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" cells "${row}")
    list(TRANSFORM cells STRIP)
    list(GET cells 0 row_machine)
    list(APPEND machines ${row_machine})
    if(row_machine STREQUAL machine)
      set(fields triplet qemu elf static_pie deb rpm words)
      foreach(field IN LISTS fields)
        list(FIND fields ${field} index)
        math(EXPR index "${index} + 1")
        list(GET cells ${index} value)
        set(${prefix}_${field} "${value}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
  list(JOIN machines ", " machines)
  message(FATAL_ERROR "No Linux machine '${machine}' in packaging/architectures.txt; it has ${machines}")
endfunction()
