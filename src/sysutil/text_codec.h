// Conversion between the UTF-8 text held in memory and the Korean code page
// (CP949) of every file the program reads or writes.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

// UTF-8 to CP949; a character without a CP949 form becomes "?".
std::string ToAnsi(std::string_view utf8);

// CP949 to UTF-8; a byte sequence that is not valid CP949 becomes "?".
std::string FromAnsi(std::string_view cp949);

// UTF-8 to the encoding of the terminal: the character set of the user's
// locale (UTF-8 when it names none this system knows), on Windows the
// console's output code page. A character without a form there becomes "?".
std::string ToTerminal(std::string_view utf8);

}  // namespace ferrix
