#include "export/head_office_text.h"

namespace ferrix {

// Besides the apostrophe and the backslash, line breaks and NUL are written
// as the server's escapes (\r, \n, \0): the upload script holds one statement
// a line, and a remark typed on two lines must not split its statement.
std::string SqlStr(const Value& value) {
  std::string escaped;
  for (char c : value.Text()) {
    switch (c) {
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\0':
        escaped += "\\0";
        break;
      case '\'':
      case '\\':
        escaped += '\\';
        [[fallthrough]];
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace ferrix
