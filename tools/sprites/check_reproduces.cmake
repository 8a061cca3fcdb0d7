# Runs the sprite tool into a scratch folder and compares its output with the committed sheets,
# byte for byte.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${TOOL} ${MAPS_DIR} ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "druvel_sprites failed: ${status}")
endif()
foreach(name wall player speaker dust)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name}.png ${ASSETS_DIR}/${name}.png
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "assets/sprites/${name}.png is not what tools/sprites/maps/${name}.txt gives; "
                        "run druvel_sprites and commit the result")
  endif()
endforeach()
