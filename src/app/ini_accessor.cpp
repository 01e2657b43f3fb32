#include "app/ini_accessor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "sysutil/error.h"
#include "sysutil/file.h"
#include "sysutil/text.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Blanks around a value, or quotes around it, would be lost on reading: such a
// value is written in quotes.
std::string Quoted(const std::string& value) {
  const bool needsQuotes = !value.empty() && (TrimBlanks(value).size() != value.size() ||
                                              Unquote(value).size() != value.size());
  return needsQuotes ? "\"" + value + "\"" : value;
}

// How a file's bytes become text. Settings files are CP949, the system's code
// page, unless an editor saved one as UTF-8.
enum class Encoding { kAnsi, kUtf8 };

const std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = 1;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// CP949 Hangul is practically never well-formed UTF-8 (most of its lead bytes
// are UTF-8 continuation bytes), so a file that is well-formed UTF-8 and not
// plain ASCII (a byte-order mark alone is enough) is read and written as UTF-8.
Encoding EncodingOf(std::string_view bytes) {
  const bool ascii = std::ranges::all_of(bytes, [](unsigned char c) { return c < 0x80; });
  return IsWellFormedUtf8(bytes) && !ascii ? Encoding::kUtf8 : Encoding::kAnsi;
}

std::string Decoded(std::string_view bytes, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? std::string(bytes) : FromAnsi(bytes);
}

std::string Encoded(std::string_view text, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? std::string(text) : ToAnsi(text);
}

// One line of an INI file: its bytes as on disk and, for a section header or
// a "key=value" entry, the decoded name and value. Other lines are only kept.
struct IniLine {
  enum class Kind { kOther, kSection, kEntry };

  std::string bytes;   // without the line end
  std::string ending;  // "\r\n", "\n", or "" for a last line without one
  Kind kind = Kind::kOther;
  std::string name;
  std::string value;

  static IniLine Parse(std::string bytes, std::string ending, Encoding encoding) {
    IniLine line;
    line.bytes = std::move(bytes);
    line.ending = std::move(ending);
    const std::string text = Decoded(line.bytes, encoding);
    const std::string_view trimmed = TrimBlanks(text);
    const size_t close = trimmed.find(']');
    const size_t equals = trimmed.find('=');
    if (trimmed.starts_with('[') && close != std::string_view::npos) {
      line.kind = Kind::kSection;
      line.name = TrimBlanks(trimmed.substr(1, close - 1));
    } else if (!trimmed.starts_with(';') && equals != std::string_view::npos &&
               !TrimBlanks(trimmed.substr(0, equals)).empty()) {
      line.kind = Kind::kEntry;
      line.name = TrimBlanks(trimmed.substr(0, equals));
      line.value = Unquote(TrimBlanks(trimmed.substr(equals + 1)));
    }
    return line;
  }

  bool Is(Kind wanted, std::string_view wantedName) const {
    return kind == wanted && EqualsNoCase(name, wantedName);
  }
};

// An INI file held as its lines, so that a change rewrites one line and keeps
// every other byte, the file's encoding and its byte-order mark included.
class IniDocument {
 public:
  explicit IniDocument(std::string_view bytes)
      : encoding_(EncodingOf(bytes)), lineEnd_(LineEndOf(bytes)) {
    if (encoding_ == Encoding::kUtf8 && bytes.starts_with(kUtf8Bom)) {
      bom_ = kUtf8Bom;
      bytes.remove_prefix(kUtf8Bom.size());
    }
    while (!bytes.empty()) {
      const size_t newline = bytes.find('\n');
      std::string_view line = bytes.substr(0, newline);
      std::string ending = newline == std::string_view::npos ? "" : "\n";
      if (!ending.empty() && line.ends_with('\r')) {
        line.remove_suffix(1);
        ending = "\r\n";
      }
      bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
      lines_.push_back(IniLine::Parse(std::string(line), std::move(ending), encoding_));
    }
  }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    const auto place = Locate(section, key);
    if (!place.entry) return std::nullopt;
    return lines_[*place.entry].value;
  }

  void Set(const std::string& section, const std::string& key, const std::string& value) {
    const auto place = Locate(section, key);
    const std::string entry = Encoded(key + "=" + Quoted(value), encoding_);
    if (place.entry) {
      lines_[*place.entry].bytes = entry;
    } else if (place.lastOfSection) {
      InsertAfter(*place.lastOfSection, entry);
    } else {
      Append(Encoded("[" + section + "]", encoding_));
      Append(entry);
    }
  }

  std::string Bytes() const {
    std::string bytes = bom_;
    for (const auto& line : lines_) bytes += line.bytes + line.ending;
    return bytes;
  }

 private:
  struct Place {
    std::optional<size_t> entry;          // the key's line
    std::optional<size_t> lastOfSection;  // the section's last entry, or its header
  };

  // The first section of that name and the first entry of that key in it.
  Place Locate(std::string_view section, std::string_view key) const {
    Place place;
    size_t i = 0;
    while (i < lines_.size() && !lines_[i].Is(IniLine::Kind::kSection, section)) ++i;
    if (i == lines_.size()) return place;
    place.lastOfSection = i;
    for (++i; i < lines_.size() && lines_[i].kind != IniLine::Kind::kSection; ++i) {
      if (lines_[i].kind != IniLine::Kind::kEntry) continue;
      place.lastOfSection = i;
      if (lines_[i].Is(IniLine::Kind::kEntry, key)) {
        place.entry = i;
        break;
      }
    }
    return place;
  }

  void InsertAfter(size_t index, std::string bytes) {
    // Only the file's last line can lack a line end.
    if (lines_[index].ending.empty()) lines_[index].ending = lineEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index + 1),
                  IniLine::Parse(std::move(bytes), lineEnd_, encoding_));
  }

  void Append(std::string bytes) {
    if (lines_.empty()) {
      lines_.push_back(IniLine::Parse(std::move(bytes), lineEnd_, encoding_));
    } else {
      InsertAfter(lines_.size() - 1, std::move(bytes));
    }
  }

  // CR LF unless the file has only bare LF line ends.
  static std::string LineEndOf(std::string_view bytes) {
    const bool bareLf =
        bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos;
    return bareLf ? "\n" : "\r\n";
  }

  Encoding encoding_;
  std::string bom_;
  std::string lineEnd_;
  std::vector<IniLine> lines_;
};

[[noreturn]] void RaiseFileError(const std::string& path, int code) {
  throw Error(code, path + ": " + std::strerror(code));
}

// The file's bytes, or nullopt when there is no file; raises Error when a file
// is there but cannot be read.
std::optional<std::string> LoadFile(const std::string& path) {
  std::string bytes;
  const int error = ReadWholeFile(path, bytes);
  if (error == ENOENT) return std::nullopt;
  if (error != 0) RaiseFileError(path, error);
  return bytes;
}

// A line break in a name or value would change the file's structure.
void CheckNoLineBreak(const std::string& section, const std::string& key,
                      const std::string& value) {
  for (const auto* text : {&section, &key, &value}) {
    if (text->find_first_of("\r\n") != std::string::npos) {
      throw Error(EINVAL, "line break in INI entry: [" + section + "] " + key);
    }
  }
}

}  // namespace

Value IniAccessor::ReadValue(const std::string& section, const std::string& key,
                             const Value& defaultValue) const {
  std::optional<std::string> bytes;
  try {
    bytes = LoadFile(file_);
  } catch (const Error&) {
    return defaultValue;  // an unreadable file counts as missing, as for Windows
  }
  if (!bytes) return defaultValue;
  const auto value = IniDocument(*bytes).Find(section, key);
  return value ? Value(*value) : defaultValue;
}

void IniAccessor::WriteValue(const std::string& section, const std::string& key,
                             const Value& value) {
  const std::string text = value.Text();
  CheckNoLineBreak(section, key, text);
  IniDocument document(LoadFile(file_).value_or(""));
  document.Set(section, key, text);
  if (const int error = ReplaceFileAtomically(file_, document.Bytes())) {
    RaiseFileError(file_, error);
  }
}

std::string IniAccessor::TrimNull(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace ferrix
