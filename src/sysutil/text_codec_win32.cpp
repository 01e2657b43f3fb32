#include "sysutil/text_codec.h"

#include <windows.h>

#include <cerrno>

#include "sysutil/text.h"
#include "sysutil/wide_win32.h"

namespace ferrix {
namespace {

constexpr UINT kKorean = 949;

// The UTF-16 form of bytes in a code page; ok false when the bytes are not
// valid there.
std::wstring ToWide(UINT codePage, std::string_view bytes, bool& ok) {
  ok = true;
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length == 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return wide;
}

// The bytes of wide text in a code page; ok false when a character has no
// form there (no best fit: a lookalike would change the text).
std::string FromWide(UINT codePage, std::wstring_view wide, bool& ok) {
  ok = true;
  if (wide.empty()) return {};
  const bool korean = codePage == kKorean;
  const DWORD flags = korean ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = korean ? &usedDefault : nullptr;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOut);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr, usedDefaultOut);
  ok = length > 0 && !usedDefault;
  return bytes;
}

std::string Convert(UINT from, UINT to, std::string_view bytes) {
  bool ok = false;
  const std::wstring wide = ToWide(from, bytes, ok);
  if (!ok) return {};
  std::string out = FromWide(to, wide, ok);
  return ok ? out : std::string();
}

size_t Cp949Length(std::string_view s) {
  return s.size() > 1 && IsDBCSLeadByteEx(kKorean, static_cast<BYTE>(s[0])) ? 2 : 1;
}

size_t OneByte(std::string_view) { return 1; }

// How text that failed as a whole is taken apart, as the iconv build does: a
// character is characterLength long, and one that cannot be converted
// becomes "?" and is skipped by badLength.
struct Steps {
  size_t (*characterLength)(std::string_view);
  size_t (*badLength)(std::string_view);
};

std::string ConvertByCharacter(UINT from, UINT to, std::string_view in, Steps steps) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  while (!in.empty()) {
    const std::string converted = Convert(from, to, in.substr(0, steps.characterLength(in)));
    out += converted.empty() ? "?" : converted;
    in.remove_prefix(converted.empty() ? steps.badLength(in) : steps.characterLength(in));
  }
  return out;
}

std::string ConvertText(UINT from, UINT to, std::string_view in, Steps steps) {
  if (in.empty()) return {};
  std::string whole = Convert(from, to, in);
  if (!whole.empty()) return whole;
  return ConvertByCharacter(from, to, in, steps);
}

}  // namespace

std::string ToAnsi(std::string_view utf8) {
  return ConvertText(CP_UTF8, kKorean, utf8, {Utf8SequenceLength, Utf8SequenceLength});
}

std::string FromAnsi(std::string_view cp949) {
  return ConvertText(kKorean, CP_UTF8, cp949, {Cp949Length, OneByte});
}

std::string ToTerminal(std::string_view utf8) {
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = GetACP();  // no console: a file or a pipe
  if (codePage == CP_UTF8) return std::string(utf8);
  return ConvertText(CP_UTF8, codePage, utf8, {Utf8SequenceLength, Utf8SequenceLength});
}

std::wstring Wide(std::string_view utf8) {
  bool ok = false;
  std::wstring wide = ToWide(CP_UTF8, utf8, ok);
  if (ok) return wide;
  // A name that is not valid UTF-8 still names something: each bad byte as U+FFFD.
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  bool ok = false;
  return FromWide(CP_UTF8, wide, ok);
}

int ErrnoFor(unsigned long systemError) {
  switch (systemError) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
  }
}

std::string SystemMessage(unsigned long systemError) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, systemError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return message.empty() ? "system error " + std::to_string(systemError) : Utf8(message);
}

}  // namespace ferrix
