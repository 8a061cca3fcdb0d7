# Runs the sprite tool into scratch folders and compares its output with the committed sheets and
# icons, byte for byte.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/sprites ${WORK_DIR}/icons)

function(run_tool)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "druvel_sprites ${ARGN} failed: ${status}")
  endif()
endfunction()

# Fails naming `source` when ${WORK_DIR}/${folder}/${file} differs from ${committed_dir}/${file}.
function(expect_same folder committed_dir file source)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${folder}/${file} ${committed_dir}/${file}
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "assets/${folder}/${file} is not what ${source} gives; run druvel_sprites and commit the "
                        "result")
  endif()
endfunction()

run_tool(${MAPS_DIR} ${WORK_DIR}/sprites)
foreach(name wall player speaker dust)
  expect_same(sprites ${ASSETS_DIR}/sprites ${name}.png tools/sprites/maps/${name}.txt)
endforeach()

run_tool(--icon ${ICON_MAP} ${WORK_DIR}/icons)
foreach(size 16 32 48 64 128 256)
  expect_same(icons ${ASSETS_DIR}/icons druvel-${size}.png tools/sprites/icon/druvel.txt)
endforeach()
expect_same(icons ${ASSETS_DIR}/icons druvel.ico tools/sprites/icon/druvel.txt)
