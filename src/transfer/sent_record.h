// The record of what was sent: for each compressed file of the work folder
// that a transport began to send, its size and CRC-32, the final name it was
// to get on the server, and whether the server confirmed it. An entry is
// written before the file goes out and dropped once the local file is
// deleted, so a run cut short in between can tell its own upload from
// another file that only shares its time stamp, and a confirmed file is not
// sent again even when the head office has moved it away meanwhile.
//
// The file is text in UTF-8, one line per entry between a header and an end
// line, fields separated by tabs:
//
//     SentFiles 1
//     confirmed	3000	1a2b3c4d	20240105_093000_12.gz	20240105_093000_가게.txt.gz
//     end
//
// (state "sending" or "confirmed", size in bytes, CRC-32 in hexadecimal,
// remote final name, local name in the work folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrix {

// What tells one compressed file from another of the same name.
struct FileFingerprint {
  int64_t size = 0;
  // Of the uncompressed data, from the gzip trailer; 0 for a file too short
  // to have one.
  uint32_t crc32 = 0;

  bool operator==(const FileFingerprint&) const = default;
};

// nullopt when the file cannot be read.
std::optional<FileFingerprint> FingerprintOf(const std::string& path);

struct SentFile {
  std::string name;  // in the work folder
  FileFingerprint fingerprint;
  std::string remoteName;  // final name in the shop's folder on the server
  bool confirmed = false;  // false: being sent, not yet confirmed by the server

  bool operator==(const SentFile&) const = default;
};

class SentRecord {
 public:
  // An empty record, to be kept at path.
  explicit SentRecord(std::string path);

  // The record at path, without the entries whose file is gone from folder;
  // a missing record is empty. Raises ferrix::Error when it cannot be read or
  // is damaged.
  static SentRecord Read(const std::string& path, const std::string& folder);

  const std::vector<SentFile>& files() const { return files_; }
  // The entry of a local name; nullptr when there is none.
  const SentFile* Find(const std::string& name) const;
  // Adds file, or replaces the entry of its name.
  void Put(const SentFile& file);
  void Drop(const std::string& name);

  // Replaces the file whole and puts it and the names of its folder on
  // stable storage. Raises ferrix::Error, also for a name with a tab or a
  // line break, which the format cannot hold.
  void Save() const;

 private:
  std::string path_;
  std::vector<SentFile> files_;
};

}  // namespace ferrix
