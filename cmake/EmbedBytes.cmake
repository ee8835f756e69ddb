# Run with cmake -P: writes the bytes of ${input} as the C++ array ${symbol} (and ${symbol}Size)
# into ${output}, so that a compiled data file becomes part of the program.
file(READ "${input}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
file(WRITE "${output}" "// Generated at build time from ${input}.\n#include <cstddef>\n\n"
  "extern const unsigned char ${symbol}[] = {\n${hex}\n};\n"
  "extern const std::size_t ${symbol}Size = ${size};\n")
