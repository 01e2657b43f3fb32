#include "app/compressed_file.h"

#include <zlib.h>

#include <memory>

#include "sysutil/file.h"

namespace ferrix {

bool IsWholeGzip(const std::string& path) {
  int descriptor = -1;
  if (OpenForRead(path, descriptor) != 0) return false;
  gzFile file = gzdopen(descriptor, "rb");
  if (!file) {
    CloseFile(descriptor);
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  int read = 0;
  while ((read = gzread(file, buffer.get(), 1 << 16)) > 0) {
  }
  // zlib reads a file that is no gzip data (an empty one too) as it stands.
  const bool gzipData = !gzdirect(file);
  // gzclose tells a stream that ended before its checksum and length.
  const bool closedWhole = gzclose(file) == Z_OK;
  return read == 0 && gzipData && closedWhole;
}

}  // namespace ferrix
