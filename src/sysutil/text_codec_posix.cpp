#include "sysutil/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace ferrix {
namespace {

// Converts with iconv; an input sequence that cannot be converted is replaced by
// "?" and skipped by its own length (one UTF-8 character, or one byte of CP949).
std::string Convert(const char* to, const char* from, std::string_view in,
                    size_t (*badLength)(std::string_view)) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  char buffer[4096];
  std::string_view rest = in;
  while (!rest.empty()) {
    char* inPtr = const_cast<char*>(rest.data());
    size_t inLeft = rest.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    rest = std::string_view(inPtr, inLeft);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      rest.remove_prefix(std::min(rest.size(), badLength(rest)));
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

size_t Utf8Length(std::string_view s) {
  auto lead = static_cast<unsigned char>(s[0]);
  size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A broken sequence is skipped byte by byte.
  for (size_t i = 1; i < n; ++i) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

size_t OneByte(std::string_view) { return 1; }

}  // namespace

std::string ToAnsi(std::string_view utf8) { return Convert("CP949", "UTF-8", utf8, Utf8Length); }

std::string FromAnsi(std::string_view cp949) { return Convert("UTF-8", "CP949", cp949, OneByte); }

}  // namespace ferrix
