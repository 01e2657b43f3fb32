/*
 * Reads a file in blocks of 4096 bytes through OpenStream until fread gives 0.
 */
#include "sysutil/file.h"

#include <cerrno>

namespace ferrix {

int ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = OpenStream(path, "rb");
  if (!file) return errno;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  // Taken before fclose, which ends the stream and may change errno.
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  return error;
}

}  // namespace ferrix
