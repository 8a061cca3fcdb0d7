# druvel_vorbis_encoder: the Ogg Vorbis encoder of the sound tool, also linked by the tests, which
# make their own small streams with it. Included from both places; defined once.
include_guard(GLOBAL)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_library(druvel_vorbis_encoder STATIC ${CMAKE_CURRENT_LIST_DIR}/vorbis_encoder.cpp)
target_include_directories(druvel_vorbis_encoder PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(druvel_vorbis_encoder PRIVATE ${DRUVEL_WARNING_FLAGS} ${DRUVEL_FP_FLAGS})
target_link_libraries(druvel_vorbis_encoder PUBLIC PkgConfig::VORBISENC)
