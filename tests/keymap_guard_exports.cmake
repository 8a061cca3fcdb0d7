# The functions of the keyboard guard (src/platform/desktop/keymap_guard.cpp) are in the game's
# dynamic symbol table, where SDL's library looks for them before libxkbcommon's. Run as a test:
#     cmake -DNM=<nm> -DGAME=<the game> -DGUARD=<keymap_guard.cpp's object file> -P tests/keymap_guard_exports.cmake
# It fails, naming each function that the game does not export. The functions are read from the
# guard's own object file, so one added to the guard but not to its export list is caught too.

# Sets `out` to the names of the symbols that `nm <options> <file>` lists as defined.
function(defined_symbols out file)
  execute_process(COMMAND "${NM}" ${ARGN} --defined-only "${file}" OUTPUT_VARIABLE listing
                  ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" entries "${listing}")
  list(TRANSFORM entries REPLACE "^[0-9a-f]+ [A-Za-z] " "")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

defined_symbols(guard "${GUARD}" --extern-only)
if(NOT guard)
  message(FATAL_ERROR "${GUARD} defines no function")
endif()
defined_symbols(exported "${GAME}" --dynamic)
set(missing ${guard})
list(REMOVE_ITEM missing ${exported})
if(missing)
  list(JOIN missing ", " names)
  message(FATAL_ERROR "the game's dynamic symbol table lacks ${names}: SDL's library would call "
                      "libxkbcommon's own, and the guard would never run")
endif()
list(JOIN guard ", " names)
message(STATUS "the game exports the guard's functions: ${names}")
