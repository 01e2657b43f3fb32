// What the upload stage checks of a compressed script before it is sent.
#pragma once

#include <string>

namespace ferrix {

// True when the file is gzip data that decompresses whole: header, data,
// checksum and length all there. An empty, cut-short or damaged file, or one
// that is no gzip data at all, gives false.
bool IsWholeGzip(const std::string& path);

}  // namespace ferrix
