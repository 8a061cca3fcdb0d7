# The layers of src/ look only down: every file may include its own layer's headers and those of
# the layers below it, never one above. Run as a test:
#     cmake -DSOURCE_DIR=<src> -P tests/layers.cmake
# It fails, naming each offending include, when a file reaches up. Both forms of an include are
# read, "layer/file.hpp" and <layer/file.hpp>: the compiler finds either through the same include
# path. Only the layers' own folder names count, so <SDL.h> or <spdlog/spdlog.h> never do.

# Each layer with the layers it may include (its own included), bottom first.
set(layer_base base)
set(layer_gl base gl)
set(layer_graphics base gl graphics)
set(layer_mixer base mixer)
set(layer_game base gl graphics mixer game)
set(layer_platform base gl graphics mixer game platform)
set(layers base gl graphics mixer game platform)

set(offences "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.hpp" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+)/.*$" "\\1" included "${line}")
      list(FIND layers "${included}" known)
      list(FIND layer_${layer} "${included}" allowed)
      if(known GREATER_EQUAL 0 AND allowed LESS 0)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
        string(APPEND offences "\n  ${where} (${layer}) includes the ${included} layer: ${line}")
      endif()
    endforeach()
  endforeach()
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no sources found for the ${layer} layer under ${SOURCE_DIR}")
  endif()
endforeach()

if(offences)
  message(FATAL_ERROR "includes that reach up a layer:${offences}")
endif()
message(STATUS "every include looks down")
