# Runs druvel_sounds into a scratch folder and checks that every stream it writes is byte for
# byte the committed one.
#   cmake -DTOOL=<druvel_sounds> -DOUTPUT=<scratch folder> -DEXPECTED=<assets/sounds> -P reproduce.cmake
file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${TOOL} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "druvel_sounds failed: ${result}")
endif()
foreach(name move jump land stop enter music)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${name}.ogg ${EXPECTED}/${name}.ogg
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name}.ogg differs from the committed stream")
  endif()
  message(STATUS "${name}.ogg reproduced")
endforeach()
