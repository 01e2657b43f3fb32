// The work folder AutoLoadData, where upload scripts and their compressed
// forms wait for the run cycle, and the names it takes up. The run cycle and
// the status report read it alike.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ferrix {

// The work folder of the program folder.
std::string WorkFolderOf(const std::string& programFolder);

// Makes the work folder when it is missing. Through a link the scripts would
// be written, cut and deleted elsewhere: raises instead. Entries named like
// upload files that the program did not make there are left alone, once said
// in the run log at logPath.
void PrepareWorkFolder(const std::string& workFolder, const std::string& logPath);

// True for the names of upload scripts and their compressed forms:
// YYYYMMDD_hhmmss..., at least 19 characters, ending in .txt or .gz.
bool IsUploadFile(const std::string& aFileName);

// The entry's name in UTF-8.
std::string FileName(const std::filesystem::directory_entry& entry);

// The names in folder that wanted takes, sorted. A name with a leading dot is
// never taken: an operator holds a file back that way.
std::vector<std::string> SortedNames(const std::string& folder,
                                     bool (*wanted)(const std::filesystem::directory_entry&));

// A file the program itself made there: a regular file that is no link
// (symbolic or hard) to one elsewhere. Only these are cut, compressed, sent
// or renamed, so that nothing outside the program folder is touched.
bool IsOwnFile(const std::filesystem::directory_entry& entry);

// Entries named like upload files that are not own files, each with what it
// is ("symbolic link", "folder", "hard link", "other"); they are left alone.
std::vector<std::pair<std::string, std::string>> ForeignUploadNames(const std::string& workFolder);

// A script still to be compressed.
bool IsPendingScript(const std::filesystem::directory_entry& entry);
// A compressed file to be sent.
bool IsCompressed(const std::filesystem::directory_entry& entry);

// A script the compressor did not turn into a .gz file (it could not be
// started, it failed, or the script is held for the mark journal).
bool IsUncompressedScript(const std::string& workFolder, const std::string& name);

// A damaged compressed file whose script is gone cannot be made again: it is
// set aside under name + ".damaged", which the cycle ignores, and its days are
// to be resent.
bool IsSetAside(const std::filesystem::directory_entry& entry);
// name + ".damaged", or, when an earlier file of that name lies set aside,
// name + ".2.damaged" and so on: none replaces another.
std::string SetAsideName(const std::string& workFolder, const std::string& name);

// What a later run must still send: compressed files and scripts that could
// not be compressed; none when the folder does not exist.
std::vector<std::string> WaitingFiles(const std::string& workFolder);

}  // namespace ferrix
