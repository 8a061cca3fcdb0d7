# Reads the committed Windows icon with a decoder of its own (ImageMagick) and requires, for each
# of its pictures in order, the size and form Windows expects (a 32-bit bitmap with its mask below
# 256 pixels, a PNG at 256) and exactly the pixels of the committed PNG of that size.
#   cmake -DICO=druvel.ico -DPNG_DIR=assets/icons -DSIZES=16,32,... -DWORK_DIR=scratch -P check_ico_decodes.cmake
string(REPLACE "," ";" SIZES "${SIZES}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${ICO} NAME_WE)

# The little-endian number of `bytes` bytes at `offset` in the icon file.
function(read_number out offset bytes)
  file(READ ${ICO} hex OFFSET ${offset} LIMIT ${bytes} HEX)
  set(value "")
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND value ${byte})
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

foreach(program identify convert compare)
  find_program(${program}_path ${program})
  if(NOT ${program}_path)
    message(FATAL_ERROR "ImageMagick's ${program} is not installed (scripts/setup.sh --with-tests installs it)")
  endif()
endforeach()

list(LENGTH SIZES expected_count)
execute_process(COMMAND ${identify_path} -format "%m %w %h\n" ${ICO}
                OUTPUT_VARIABLE pictures RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ImageMagick cannot read ${ICO}: ${errors}")
endif()
string(STRIP "${pictures}" pictures)
string(REPLACE "\n" ";" pictures "${pictures}")
list(LENGTH pictures count)
if(NOT count EQUAL expected_count)
  message(FATAL_ERROR "${ICO} holds ${count} pictures (${pictures}), not the ${expected_count} sizes ${SIZES}")
endif()

set(index 0)
foreach(size IN LISTS SIZES)
  list(GET pictures ${index} picture)
  # ImageMagick names a bitmap picture by the file's own format.
  if(size EQUAL 256)
    set(form PNG)
  else()
    set(form ICO)
  endif()
  if(NOT picture STREQUAL "${form} ${size} ${size}")
    message(FATAL_ERROR "picture ${index} of ${ICO} reads as \"${picture}\", not \"${form} ${size} ${size}\"")
  endif()

  # A bitmap's length in the directory: its 40-byte header, 4 bytes a pixel, and the mask of one
  # bit a pixel in rows padded to 4 bytes. A bitmap without its mask is shown wrong by Windows.
  if(NOT size EQUAL 256)
    math(EXPR entry "6 + 16 * ${index}")
    math(EXPR length_at "${entry} + 8")
    math(EXPR bits_at "${entry} + 6")
    read_number(length ${length_at} 4)
    read_number(bits ${bits_at} 2)
    math(EXPR expected_length "40 + ${size} * ${size} * 4 + (${size} + 31) / 32 * 4 * ${size}")
    if(NOT bits EQUAL 32 OR NOT length EQUAL expected_length)
      message(FATAL_ERROR "picture ${index} of ${ICO}: ${bits} bits a pixel in ${length} bytes, not 32 bits "
                          "in ${expected_length} bytes (colours and mask)")
    endif()
  endif()

  set(decoded ${WORK_DIR}/${name}-${index}.png)
  execute_process(COMMAND ${convert_path} ${ICO}[${index}] ${decoded} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ImageMagick cannot decode picture ${index} of ${ICO}")
  endif()
  # compare prints the number of differing pixels, alpha included, on its standard error.
  execute_process(COMMAND ${compare_path} -metric AE ${decoded} ${PNG_DIR}/${name}-${size}.png null:
                  ERROR_VARIABLE differing RESULT_VARIABLE status)
  string(STRIP "${differing}" differing)
  if(NOT differing STREQUAL "0")
    message(FATAL_ERROR "picture ${index} of ${ICO} differs from ${name}-${size}.png in ${differing} pixels")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
message(STATUS "${ICO}: ${count} pictures, each exactly its PNG")
