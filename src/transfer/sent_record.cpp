/*
 * Keeps the list of uploads as a small text file and reads it back strictly. Reading checks the
 * header, the end line and every entry before any entry is taken, so damage anywhere raises an
 * error instead of giving part of a record. Changes touch only the list in memory until a save
 * writes the whole file anew. The fingerprint function supplies the size and CRC-32 by which a
 * caller decides whether an entry still fits the local file.
 */
#include "transfer/sent_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "sysutil/error.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

// Parse compares the whole first line, so a change to this text makes existing records count as
// damaged.
const char kHeader[] = "SentFiles 1";
const char kEnd[] = "end";
const size_t kTrailerSize = 8;  // gzip: CRC-32, then the uncompressed size

const char* StateText(bool confirmed) {
  return confirmed ? "confirmed" : "sending";
}

// Eight digits and the terminating null fill text exactly. The leading zeros matter: 0x2b gives
// "0000002b", and ParseEntry refuses any other width.
std::string HexText(uint32_t number) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", number);
  return text;
}

// Reads a whole field as a number; false when anything else stands in it.
template <typename Number>
bool ParseNumber(std::string_view field, Number& number, int base) {
  if (field.empty()) return false;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), number, base);
  // from_chars stops at the first character it cannot use and still reports success: "30x" gives
  // 30 with end at the "x". Only the check of end refuses such a field; a number too large for the
  // type sets error.
  return error == std::errc() && end == field.data() + field.size();
}

// Keeps empty fields, so n tabs give n + 1 fields and an empty line gives one, which ParseEntry
// refuses. The views point into the caller's text.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1)) {
    fields.push_back(line.substr(0, tab));
  }
  fields.push_back(line);
  return fields;
}

std::optional<SentFile> ParseEntry(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 5) return std::nullopt;
  SentFile file;
  if (fields[0] != StateText(false) && fields[0] != StateText(true)) return std::nullopt;
  file.confirmed = fields[0] == StateText(true);
  // The size is signed and from_chars accepts a minus sign, so a negative number has to be refused
  // here.
  if (!ParseNumber(fields[1], file.fingerprint.size, 10) || file.fingerprint.size < 0 ||
      fields[2].size() != 8 || !ParseNumber(fields[2], file.fingerprint.crc32, 16) ||
      fields[3].empty() || fields[4].empty()) {
    return std::nullopt;
  }
  file.remoteName = fields[3];
  file.name = fields[4];
  return file;
}

std::vector<SentFile> Parse(const std::string& path, const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
    lines.push_back(rest.substr(0, end));
  }
  const auto damaged = [&path](const std::string& what) {
    return Error(EINVAL, path + ": damaged, " + what);
  };
  // A line after the end one, or a last line without its line break, is damage too.
  if (lines.empty() || lines.front() != kHeader) throw damaged("no header");
  if (lines.size() < 2 || lines.back() != kEnd || !rest.empty()) throw damaged("no end line");
  std::vector<SentFile> files;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::optional<SentFile> file = ParseEntry(lines[i]);
    if (!file) throw damaged("line " + std::to_string(i + 1) + " is no entry");
    files.push_back(std::move(*file));
  }
  return files;
}

bool FitsALine(const std::string& name) {
  return name.find_first_of("\t\r\n") == std::string::npos;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::optional<FileFingerprint> FingerprintOf(const std::string& path) {
  int descriptor = -1;
  if (OpenForRead(path, descriptor) != 0) return std::nullopt;
  FileFingerprint fingerprint{FileSize(descriptor), 0};
  std::string trailer;
  bool read = fingerprint.size >= 0;
  if (read && fingerprint.size >= static_cast<int64_t>(kTrailerSize)) {
    read = ReadAt(descriptor, fingerprint.size - kTrailerSize, kTrailerSize, trailer) == 0;
    // gzip stores the CRC-32 with its lowest byte first, so the bytes are taken from index 3 down
    // to 0: 4d 3c 2b 1a becomes 1a2b3c4d.
    for (int i = 3; read && i >= 0; --i) {
      fingerprint.crc32 = fingerprint.crc32 << 8 | static_cast<unsigned char>(trailer[i]);
    }
  }
  CloseFile(descriptor);
  if (!read) return std::nullopt;
  return fingerprint;
}

SentRecord::SentRecord(std::string path) : path_(std::move(path)) {}

SentRecord SentRecord::Read(const std::string& path, const std::string& folder) {
  SentRecord record(path);
  std::string text;
  if (const int error = ReadWholeFile(path, text)) {
    if (error == ENOENT) return record;
    throw Error(error, path + ": " + std::strerror(error));
  }
  // Parse raises before the first entry is added. Entries left out here are gone only from memory;
  // the file keeps them until the next Save.
  for (SentFile& file : Parse(path, text)) {
    // Only files that still wait matter; the others were deleted after the
    // server had them, or moved away by hand.
    if (FileSize(folder + "/" + file.name) >= 0) record.files_.push_back(std::move(file));
  }
  return record;
}

// The pointer refers into files_, so it must not be used after a Put or Drop.
const SentFile* SentRecord::Find(const std::string& name) const {
  const auto found = std::ranges::find(files_, name, &SentFile::name);
  return found == files_.end() ? nullptr : &*found;
}

// Pass a copy, not the entry Find returned: Drop erases that one before push_back reads file.
void SentRecord::Put(const SentFile& file) {
  Drop(file.name);
  files_.push_back(file);
}

void SentRecord::Drop(const std::string& name) {
  std::erase_if(files_, [&name](const SentFile& file) { return file.name == name; });
}

void SentRecord::Save() const {
  // The text is built in full first, so a name that is refused leaves the old file as it was.
  std::string text = std::string(kHeader) + "\n";
  for (const SentFile& file : files_) {
    if (!FitsALine(file.name) || !FitsALine(file.remoteName)) {
      throw Error(EINVAL, path_ + ": cannot hold a name with a tab or line break: " + file.name);
    }
    text += std::string(StateText(file.confirmed)) + "\t" + std::to_string(file.fingerprint.size) +
            "\t" + HexText(file.fingerprint.crc32) + "\t" + file.remoteName + "\t" + file.name +
            "\n";
  }
  text += std::string(kEnd) + "\n";
  int error = ReplaceFileAtomically(path_, text);
  // The replaced name is sure to outlast a power cut only once its folder is synced too. A failure
  // here raises although the new content is already in place.
  if (error == 0) error = SyncFolder(FolderOf(path_));
  if (error) throw Error(error, path_ + ": cannot be written: " + std::strerror(error));
}

}  // namespace ferrix
