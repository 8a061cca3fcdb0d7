# The game as a web page (build/web/page): index.html, the loader druvel.js and the program
# druvel.wasm. The page is a static folder for any web server.

add_executable(druvel src/platform/web/main.cpp)
target_link_libraries(druvel PRIVATE druvel_platform_sdl)
set(DRUVEL_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set_target_properties(druvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DRUVEL_PAGE_DIR})

# The memory is fixed, since a memory that never grows keeps WebGL's views of it valid. It is sized
# for the decoded sounds (the music alone is 9.8 MB of 16-bit samples), the 5 MB stack and the
# program's data, with room for a longer piece of music.
set(DRUVEL_WEB_MEMORY_BYTES 33554432)

target_link_options(druvel PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sINITIAL_MEMORY=${DRUVEL_WEB_MEMORY_BYTES} -sALLOW_MEMORY_GROWTH=0
  # malloc answers a request the memory cannot meet with null instead of stopping the program: the
  # page and the game ask before taking a replay's bytes in, and refuse one that does not fit.
  -sABORTING_MALLOC=0
  "-sEXPORTED_FUNCTIONS=_main,_druvel_start,_druvel_play_replay,_druvel_replay_note,_druvel_touch,_malloc,_free"
  -sEXPORTED_RUNTIME_METHODS=HEAPU8,UTF8ToString
  # SDL's audio and its callbacks need these functions of Emscripten's JavaScript library. They are
  # named in a file: their names begin with $, which the build tools would take for variables.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/library_functions.json)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/index.html ${DRUVEL_PAGE_DIR}/index.html COPYONLY)
# The game's icon, for the browser's tab.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/druvel-64.png ${DRUVEL_PAGE_DIR}/icon.png COPYONLY)
