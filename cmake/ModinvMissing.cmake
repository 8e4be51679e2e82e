# The one line that says what is missing for a part of the build, so that
# every such line reads alike: "A was not found (HOW)", or "A, B and C were
# not found (HOW)", where HOW says how to get them, such as
# "Debian: chromium chromium-driver" or "npm ci --prefix tests".
function(modinv_missing_line names how result)
  list(LENGTH names count)
  list(POP_BACK names last)
  list(JOIN names ", " first)
  if(count EQUAL 1)
    set(line "${last} was not found")
  else()
    set(line "${first} and ${last} were not found")
  endif()
  set(${result} "${line} (${how})" PARENT_SCOPE)
endfunction()
