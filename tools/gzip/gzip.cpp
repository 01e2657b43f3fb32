// A small gzip.exe for runs under wine, where no real one is installed:
//
//   gzip.exe [-f] [--synchronous] FILE...
//
// Each FILE is replaced by FILE.gz in gzip format. With --synchronous the .gz
// reaches the disk before FILE is removed, so a power cut leaves at least one
// whole copy. Without -f an existing FILE.gz is left alone and FILE is kept.
// Wide file names throughout, so Hangul paths work.
#include <io.h>
#include <zlib.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
  bool force = false;
  bool synchronous = false;
  std::vector<std::wstring> files;
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool ParseArguments(int argc, wchar_t** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"-f" || argument == L"--force") {
      options.force = true;
    } else if (argument == L"--synchronous") {
      options.synchronous = true;
    } else if (argument.starts_with(L"-")) {
      std::fwprintf(stderr, L"gzip: unknown option %ls\n", argument.c_str());
      return false;
    } else {
      options.files.push_back(argument);
    }
  }
  return !options.files.empty();
}

// Deflates everything of `in` into `out` with a gzip header and trailer.
bool Deflate(FILE* in, FILE* out) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  std::vector<unsigned char> input(1 << 16), output(1 << 16);
  int flush = Z_NO_FLUSH;
  bool ok = true;
  while (ok && flush != Z_FINISH) {
    stream.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), in));
    stream.next_in = input.data();
    if (std::ferror(in)) ok = false;
    flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.avail_out = static_cast<uInt>(output.size());
      stream.next_out = output.data();
      deflate(&stream, flush);
      const size_t produced = output.size() - stream.avail_out;
      if (std::fwrite(output.data(), 1, produced, out) != produced) ok = false;
    } while (ok && stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return ok;
}

bool Flush(FILE* out, bool synchronous) {
  if (std::fflush(out) != 0) return false;
  return !synchronous || _commit(_fileno(out)) == 0;
}

bool Compress(const std::wstring& path, const Options& options) {
  const std::wstring target = path + L".gz";
  File in(_wfopen(path.c_str(), L"rb"));
  if (!in) {
    std::fwprintf(stderr, L"gzip: %ls: cannot open\n", path.c_str());
    return false;
  }
  if (!options.force && _waccess(target.c_str(), 0) == 0) {
    std::fwprintf(stderr, L"gzip: %ls already exists\n", target.c_str());
    return false;
  }
  File out(_wfopen(target.c_str(), L"wb"));
  if (!out) {
    std::fwprintf(stderr, L"gzip: %ls: cannot create\n", target.c_str());
    return false;
  }
  const bool written = Deflate(in.get(), out.get()) && Flush(out.get(), options.synchronous);
  const bool closed = std::fclose(out.release()) == 0;
  in.reset();
  if (!written || !closed) {
    std::fwprintf(stderr, L"gzip: %ls: write failed\n", target.c_str());
    _wremove(target.c_str());
    return false;
  }
  return _wremove(path.c_str()) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    std::fwprintf(stderr, L"usage: gzip [-f] [--synchronous] FILE...\n");
    return 1;
  }
  bool ok = true;
  for (const auto& file : options.files) ok = Compress(file, options) && ok;
  return ok ? 0 : 1;
}
