# What the build makes besides the game that playing does not need (tests, benchmarks).
# Each one's switch is AUTO (built when its libraries are installed), ON (built; a missing library
# is a configure error) or OFF, so that a machine with only the game's packages builds the game.
include_guard(GLOBAL)

# Declares the switch <option> (AUTO by default) and sets <result> to ON or OFF in the caller:
#   druvel_optional_feature(<result> <option> <what> PACKAGE <name> TARGETS <targets...>
#                           INSTALL <the Debian packages that give it>)
# It is found when find_package(<name>) succeeds and defines every one of <targets>.
function(druvel_optional_feature result option what)
  cmake_parse_arguments(PARSE_ARGV 3 feature "" "PACKAGE;INSTALL" "TARGETS")
  set(${option} AUTO CACHE STRING "Build the ${what}: AUTO (when ${feature_PACKAGE} is installed), ON or OFF")
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)

  set(wanted ${${option}})
  if(NOT wanted STREQUAL "AUTO" AND NOT wanted)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()

  find_package(${feature_PACKAGE} QUIET)
  set(found ${${feature_PACKAGE}_FOUND})
  set(missing_targets "")
  foreach(target IN LISTS feature_TARGETS)
    if(NOT TARGET ${target})
      list(APPEND missing_targets ${target})
      set(found FALSE)
    endif()
  endforeach()

  if(found)
    message(STATUS "Building the ${what} (${option}=${wanted}, ${feature_PACKAGE} found)")
    set(${result} ON PARENT_SCOPE)
    return()
  endif()

  if(${feature_PACKAGE}_FOUND)
    list(JOIN missing_targets ", " missing_targets)
    set(detail "${feature_PACKAGE} was found without ${missing_targets}")
  else()
    set(detail "${feature_PACKAGE} was not found")
  endif()
  set(remedy "install ${feature_INSTALL} (scripts/setup.sh --with-tests does)")
  if(wanted STREQUAL "AUTO")
    message(STATUS "Not building the ${what}: ${detail}; for them, ${remedy}")
    set(${result} OFF PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${option} is ${wanted}, but ${detail}: ${remedy}, or configure with "
                        "-D${option}=AUTO or OFF.")
  endif()
endfunction()
