#include "sysutil/text_codec.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "sysutil/text.h"

namespace ferrix {
namespace {

// One iconv handle per direction and thread: opening one costs far more than
// converting a line.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // An input sequence that cannot be converted is replaced by "?" and skipped
  // by its own length (badLength).
  std::string Convert(std::string_view in, size_t (*badLength)(std::string_view)) {
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    char buffer[4096];
    std::string_view rest = in;
    while (!rest.empty()) {
      char* inPtr = const_cast<char*>(rest.data());
      size_t inLeft = rest.size();
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      rest = std::string_view(inPtr, inLeft);
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        out.push_back('?');
        rest.remove_prefix(std::min(rest.size(), badLength(rest)));
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// ASCII is the same in UTF-8 and CP949, and most of a script is ASCII.
bool IsAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsAscii(c); });
}

size_t OneByte(std::string_view) { return 1; }

Converter& ToCp949() {
  thread_local Converter converter("CP949", "UTF-8");
  return converter;
}

// The texts that are not ASCII (names, the shop's group and trade name) come
// back row after row: each is converted once. No UTF-8 character holds an
// ASCII byte, so a text converts piece by piece alike. A long text (a remark)
// seldom comes back, and kept it would hold its memory until the cache is
// cleared.
constexpr size_t kLongestKeptText = 256;

const std::string& ToAnsiOnce(std::string_view utf8) {
  constexpr size_t kKeptTexts = 4096;
  thread_local std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> converted;
  if (const auto known = converted.find(utf8); known != converted.end()) return known->second;
  if (converted.size() >= kKeptTexts) converted.clear();
  return converted.emplace(utf8, ToCp949().Convert(utf8, Utf8SequenceLength)).first->second;
}

// The first byte from `from` on that is not ASCII; script lines are mostly
// ASCII, so they are scanned eight bytes at a time.
const char* FirstNotAscii(const char* from, const char* end) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  for (uint64_t word; end - from >= 8; from += 8) {
    std::memcpy(&word, from, 8);
    if (word & kHighBits) break;
  }
  return std::find_if_not(from, end, [](char c) { return IsAscii(c); });
}

}  // namespace

std::string ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const char* const end = utf8.data() + utf8.size();
  for (const char* ascii = utf8.data(); ascii != end;) {
    const char* other = FirstNotAscii(ascii, end);
    out.append(ascii, other);
    ascii = std::find_if(other, end, [](char c) { return IsAscii(c); });
    const std::string_view text(other, ascii - other);
    if (text.size() > kLongestKeptText) {
      out += ToCp949().Convert(text, Utf8SequenceLength);
    } else if (!text.empty()) {
      out += ToAnsiOnce(text);
    }
  }
  return out;
}

std::string FromAnsi(std::string_view cp949) {
  if (IsAscii(cp949)) return std::string(cp949);
  thread_local Converter fromCp949("UTF-8", "CP949");
  return fromCp949.Convert(cp949, OneByte);
}

std::string ToTerminal(std::string_view utf8) {
  static const std::string charset = [] {
    const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!user) return std::string("UTF-8");
    std::string name = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return name;
  }();
  if (charset == "UTF-8" || IsAscii(utf8)) return std::string(utf8);
  thread_local Converter toTerminal(charset.c_str(), "UTF-8");
  return toTerminal.Convert(utf8, Utf8SequenceLength);
}

}  // namespace ferrix
