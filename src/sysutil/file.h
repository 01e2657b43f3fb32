// File operations that differ between systems. An open file is a descriptor
// of the C runtime, which every system has. Calls that can fail give 0 or the
// system's error number (errno's values), which the caller turns into its
// own report; none raises.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ferrix {

// Opens path for appending, creating it (read-write for its owner, readable
// by others) when it is missing.
int OpenForAppend(const std::string& path, int& descriptor);
// Opens an existing file for reading.
int OpenForRead(const std::string& path, int& descriptor);
// Opens an existing file for reading and writing; a symbolic link is not
// followed (POSIX), so that a script replaced by one is not cut elsewhere.
int OpenForUpdate(const std::string& path, int& descriptor);
int CloseFile(int descriptor);

// Writes all of bytes at the end (append mode) or the current offset;
// written tells how many made it when it fails.
int WriteAll(int descriptor, std::string_view bytes, size_t& written);
// Exactly length bytes at offset; a short read or write counts as a failure.
int ReadAt(int descriptor, int64_t offset, size_t length, std::string& bytes);
int WriteAt(int descriptor, int64_t offset, std::string_view bytes);
int TruncateFile(int descriptor, int64_t length);
int TruncateFile(const std::string& path, int64_t length);
// Puts the file's data on stable storage.
int SyncFile(int descriptor);
// Lets the system drop the file's cached pages that are already on stable
// storage; a hint, where the system takes one.
void DropSyncedPages(int descriptor);
// Puts the names in the folder on stable storage; a folder that cannot be
// opened is left alone.
int SyncFolder(const std::string& folder);

// Sizes; -1, with the reason in errno, when the file cannot be read.
int64_t FileSize(const std::string& path);
int64_t FileSize(int descriptor);
int64_t FileSize(std::FILE* file);

// fopen for names in UTF-8; the stream is not inherited by children.
std::FILE* OpenStream(const std::string& path, const char* mode);

// The file's whole contents.
int ReadWholeFile(const std::string& path, std::string& bytes);
// Replaces the file's contents so that a crash leaves the old or the new
// file, never half of one: a temporary file beside it is written, synced and
// renamed over it. The file keeps its permissions; a new one gets what the
// process gives new files.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);
// Creates or empties path, readable by its owner alone, writes bytes and
// syncs them.
int WriteOwnerOnlyFile(const std::string& path, std::string_view bytes);
int RemoveFile(const std::string& path);

// Whether anybody but the file's owner may do anything with it.
int IsOwnerOnly(const std::string& path, bool& ownerOnly);

enum class LockResult { kHeld, kHeldElsewhere, kUnavailable };

// Locks the lock file at path for the life of the process, creating it when
// missing: the lock goes with the process, and no child inherits it. The
// holder writes holderText into the file, so that a refused start can name
// it; a lock file this account cannot write (another account's) is locked
// through a read-only descriptor. kUnavailable, with the reason in error,
// when no lock can be had (no file, no lock on a network folder).
LockResult LockForProcessLife(const std::string& path, const std::string& holderText, int& error);

bool IsTerminal(std::FILE* stream);

// path made absolute against the current folder, as UTF-8.
std::string AbsolutePath(const std::string& path);

}  // namespace ferrix
