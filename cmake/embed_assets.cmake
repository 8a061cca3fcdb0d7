# Compiles every file under an assets folder (but READMEs, hidden files and the Windows .ico) into
# the executable.
# A file assets/rooms/blue.txt becomes druvel::assets::rooms_blue_txt, a std::span of its bytes,
# declared in the generated header "assets.hpp".

function(druvel_embed_assets target assets_dir)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${assets_dir}/*")
  list(SORT asset_files)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(header "// Generated from the assets folder: every built-in file as a span of its bytes.\n#pragma once\n#include <cstdint>\n#include <span>\n\nnamespace druvel::assets {\n")
  set(sources "")
  foreach(file IN LISTS asset_files)
    file(RELATIVE_PATH rel ${assets_dir} ${file})
    if(rel MATCHES "(^|/)README" OR rel MATCHES "(^|/)\\.")
      continue()
    endif()
    # The Windows icon file is for the resource compiler; the game draws its icon from the PNGs.
    if(rel MATCHES "\\.ico$")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER ${rel} name)
    string(APPEND header "extern const std::span<const std::uint8_t> ${name};\n")
    set(source ${out_dir}/assets/${name}.cpp)
    add_custom_command(
      OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${source} -DNAME=${name}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
      DEPENDS ${file} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
      VERBATIM)
    list(APPEND sources ${source})
  endforeach()
  string(APPEND header "} // namespace druvel::assets\n")
  file(CONFIGURE OUTPUT ${out_dir}/assets.hpp CONTENT "${header}")
  if(NOT sources)
    set(empty ${out_dir}/assets_empty.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// No assets yet.\n")
    list(APPEND sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
