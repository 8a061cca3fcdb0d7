# Writes one asset file as a C++ byte array (run at build time by druvel_embed_assets).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 32 bytes so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0")
  set(span_size 0)
else()
  set(span_size ${size})
endif()
file(WRITE ${OUTPUT} "#include <cstdint>\n#include <span>\nnamespace {\nalignas(16) const std::uint8_t data[] = {\n${bytes}\n};\n}\nnamespace druvel::assets {\nextern const std::span<const std::uint8_t> ${NAME};\nconst std::span<const std::uint8_t> ${NAME}{data, ${span_size}};\n}\n")
