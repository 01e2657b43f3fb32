#include "sysutil/program_folder.h"

#include <windows.h>

#include <filesystem>

#include "sysutil/wide_win32.h"

namespace ferrix {

std::string ExecutableFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return Utf8(std::filesystem::current_path().native());
    // A result that fills the buffer may have been cut: grow and ask again.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  return Utf8(std::filesystem::path(name).parent_path().native());
}

}  // namespace ferrix
