#include "export/head_office_text.h"

#include <algorithm>
#include <string_view>
#include <variant>

namespace ferrix {
namespace {

// Besides the apostrophe and the backslash, line breaks, NUL and Ctrl-Z are
// written as the server's escapes (\r, \n, \0, \Z): the upload script holds
// one statement a line, and a remark typed on two lines must not split its
// statement; a loader that reads the script as text on Windows takes Ctrl-Z
// for the end of the file.
constexpr char kCtrlZ = '\x1A';

bool NeedsEscape(char c) {
  return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ || c == '\'' || c == '\\';
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (auto plain = text.begin(); plain != text.end();) {
    const auto special = std::find_if(plain, text.end(), NeedsEscape);
    out.append(plain, special);
    if (special == text.end()) break;
    switch (*special) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      case kCtrlZ:
        out += "\\Z";
        break;
      default:  // the apostrophe and the backslash
        out += '\\';
        out += *special;
    }
    plain = special + 1;
  }
}

}  // namespace

std::string SqlStr(const Value& value) {
  std::string escaped;
  AppendSqlStr(escaped, value);
  return escaped;
}

void AppendSqlStr(std::string& out, const Value& value) {
  // A text is escaped where it stands; other values through their text.
  if (const auto* text = std::get_if<std::string>(&value.data())) {
    AppendEscaped(out, *text);
  } else {
    AppendEscaped(out, value.Text());
  }
}

}  // namespace ferrix
