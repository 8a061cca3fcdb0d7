# The layers of src/ look only down: every file may include its own layer's headers and those of
# the layers below it, never one above. Run as a test:
#     cmake -DSOURCE_DIR=<src> -P tests/layers.cmake
# It fails, naming each offending include, when a file reaches up. Both forms of an include are
# read, "layer/file.hpp" and <layer/file.hpp>: the compiler finds either through the same include
# path. Only the layers' own folder names count, so <SDL.h> or <spdlog/spdlog.h> never do.
#
# The platform is three layers side by side on top: platform/sdl, what the desktop and the page
# share, and above it platform/desktop and platform/web, which never include each other. An
# include straight from platform/ (no such layer) counts as reaching up from everywhere.

cmake_policy(VERSION 3.25)

# Each layer with the layers it may include (its own included), bottom first.
set(below_platform base gl graphics mixer game)
set(layer_base base)
set(layer_gl base gl)
set(layer_graphics base gl graphics)
set(layer_mixer base mixer)
set(layer_game ${below_platform})
set(layer_platform/sdl ${below_platform} platform/sdl)
set(layer_platform/desktop ${below_platform} platform/sdl platform/desktop)
set(layer_platform/web ${below_platform} platform/sdl platform/web)
set(layers ${below_platform} platform/sdl platform/desktop platform/web)
# The folders an include may name: the layers, and platform/ itself.
set(folders ${layers} platform)

set(offences "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.hpp" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line IN LISTS includes)
      # The included layer: its first folder, or its first two where those name a layer
      # (platform/sdl).
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+)/.*$" "\\1" included "${line}")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+/[a-z_]+)/")
        if(CMAKE_MATCH_1 IN_LIST layers)
          set(included "${CMAKE_MATCH_1}")
        endif()
      endif()
      list(FIND folders "${included}" known)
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
