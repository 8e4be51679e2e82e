# modinv_architecture(<machine> <prefix> [<table>]) reads the object of
# packaging/machines.json for <machine> from its table <table> ("machines",
# the Linux ones, unless given; "windows"), into <prefix>_<column> in the
# caller's scope for each of its members (static-pie as static_pie; true and
# false as ON and OFF, null as empty), or stops naming the machines that the
# table has.
set(modinv_machines_table ${CMAKE_CURRENT_LIST_DIR}/../packaging/machines.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${modinv_machines_table})

# modinv_machine_names(<table> <result>): the machines of that table, ", " between them.
function(modinv_machine_names rows result)
  file(READ ${modinv_machines_table} table)
  string(JSON count LENGTH "${table}" ${rows})
  math(EXPR last "${count} - 1")
  set(machines "")
  foreach(index RANGE ${last})
    string(JSON name GET "${table}" ${rows} ${index} machine)
    list(APPEND machines ${name})
  endforeach()
  list(JOIN machines ", " machines)
  set(${result} "${machines}" PARENT_SCOPE)
endfunction()

function(modinv_architecture machine prefix)
  set(rows machines)
  if(ARGC GREATER 2)
    set(rows ${ARGV2})
  endif()
  file(READ ${modinv_machines_table} table)
  string(JSON count LENGTH "${table}" ${rows})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${table}" ${rows} ${index} machine)
    if(name STREQUAL machine)
      string(JSON columns LENGTH "${table}" ${rows} ${index})
      math(EXPR last_column "${columns} - 1")
      foreach(column_index RANGE ${last_column})
        string(JSON column MEMBER "${table}" ${rows} ${index} ${column_index})
        string(JSON value GET "${table}" ${rows} ${index} ${column})
        string(REPLACE "-" "_" variable "${column}")
        set(${prefix}_${variable} "${value}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
  modinv_machine_names(${rows} machines)
  message(FATAL_ERROR "No machine '${machine}' in packaging/machines.json's ${rows}; it has ${machines}")
endfunction()

# modinv_machine_to_build_for(<description> <table> <prefix>), for a toolchain
# file: MODINV_ARCH, the machine that it builds for (a cache variable or, as
# the presets give it, an environment variable), kept in the cache, and that
# machine's row of <table> read into <prefix>_<column>; or stops saying what
# to set. A macro, so that the try-compile variable is the toolchain's own.
macro(modinv_machine_to_build_for description table prefix)
  if(NOT MODINV_ARCH)
    set(MODINV_ARCH "$ENV{MODINV_ARCH}")
  endif()
  if(NOT MODINV_ARCH)
    modinv_machine_names(${table} modinv_machines)
    message(FATAL_ERROR "Set MODINV_ARCH to the ${description} to build for: ${modinv_machines}")
  endif()
  set(MODINV_ARCH "${MODINV_ARCH}" CACHE STRING "The ${description} to build for")
  # The checks that CMake compiles read the toolchain file too, and need the machine.
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MODINV_ARCH)
  modinv_architecture(${MODINV_ARCH} ${prefix} ${table})
endmacro()
