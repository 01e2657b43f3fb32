#include "transfer/ftp_control.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

const char kMask[] = "****";

CURL* NewHandle() {
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialized ? curl_easy_init() : nullptr;
}

std::string WithTrailingSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

// "scheme://user:secret@host" keeps only the user.
void MaskUrlCredentials(std::string& line) {
  for (size_t scheme = line.find("://"); scheme != std::string::npos;
       scheme = line.find("://", scheme + 3)) {
    const size_t user = scheme + 3;
    const size_t at = line.find('@', user);
    const size_t colon = line.find(':', user);
    if (at < line.find_first_of("/ \t", user) && colon < at) {
      line.replace(colon + 1, at - colon - 1, kMask);
    }
  }
}

bool ConfirmsTransfer(long code) {
  return code == 226 || code == 250;
}

// What a request without transfer gives back (libcurl's size lines) is not wanted.
size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

size_t Append(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

// NLST lines; some servers give paths, of which only the name counts.
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  size_t begin = 0;
  for (size_t end; (end = listing.find('\n', begin)) != std::string::npos; begin = end + 1) {
    std::string line = listing.substr(begin, end - begin);
    if (line.ends_with('\r')) line.pop_back();
    const size_t slash = line.rfind('/');
    if (slash != std::string::npos) line.erase(0, slash + 1);
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

void WriteLog(const std::string& logFile, const std::string& line) {
  if (!logFile.empty()) MsgFileMS(line, logFile);
}

// Commands and replies, line by line, without the password.
void LogTraffic(const FtpControl& control, curl_infotype type, const char* data, size_t size) {
  const char* prefix = type == CURLINFO_HEADER_OUT ? "> " : "< ";
  std::string_view rest(data, size);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.pop_back();
    if (!line.empty()) WriteLog(control.LogFile, prefix + Masked(line, control.Password));
  }
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* control) {
  if (type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
    LogTraffic(*static_cast<const FtpControl*>(control), type, data, size);
  }
  return 0;
}

}  // namespace

struct FtpControl::Session {
  std::unique_ptr<CURL, void (*)(CURL*)> handle{NewHandle(), curl_easy_cleanup};
  char errorText[CURL_ERROR_SIZE] = {};
};

std::string TemporaryName(const std::string& remoteName) {
  return remoteName + ".part";
}

std::string Masked(std::string line, const std::string& password) {
  if (EqualsNoCase(std::string_view(line).substr(0, 5), "PASS ")) line = line.substr(0, 5) + kMask;
  MaskUrlCredentials(line);
  if (password.empty()) return line;
  for (size_t at = line.find(password); at != std::string::npos;
       at = line.find(password, at + std::strlen(kMask))) {
    line.replace(at, password.size(), kMask);
  }
  return line;
}

std::string UrlEscaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string result = escaped ? escaped : "";
  curl_free(escaped);
  return result;
}

std::string UrlEscapedPath(const std::string& path) {
  std::string escaped;
  size_t begin = 0;
  for (size_t slash; (slash = path.find('/', begin)) != std::string::npos; begin = slash + 1) {
    escaped += UrlEscaped(path.substr(begin, slash - begin)) + "/";
  }
  return escaped + UrlEscaped(path.substr(begin));
}

FtpControl::FtpControl() : session_(std::make_unique<Session>()) {}

FtpControl::~FtpControl() = default;

void FtpControl::OpenSession() {
  CURL* curl = session_->handle.get();
  if (!curl) throw Error(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
  curl_easy_setopt(curl, CURLOPT_USERNAME, UserName.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  curl_easy_setopt(curl, CURLOPT_USE_SSL,
                   static_cast<long>(Secure ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, Timeouts.connectSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, Timeouts.responseSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Timeouts.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(
      curl, CURLOPT_FTP_CREATE_MISSING_DIRS,
      static_cast<long>(CreateMissingFolders ? CURLFTP_CREATE_DIR : CURLFTP_CREATE_DIR_NONE));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, session_->errorText);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
  folder_ = WithTrailingSlash(RemoteFolder);
  Ask("");
}

void FtpControl::PrepareFolder(const std::string& folder) {
  folder_ = WithTrailingSlash(folder);
  Ask(folder_);
}

void FtpControl::SendFile(const std::string& localPath, const std::string& remoteName) {
  replyText_.clear();
  replyCode_ = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(ferrix::OpenStream(localPath, "rb"),
                                                       std::fclose);
  if (!file) Fail(CURLE_READ_ERROR, localPath + ": " + std::strerror(errno));
  const int64_t localSize = ferrix::FileSize(file.get());
  const std::string temporaryName = TemporaryName(remoteName);
  Settle(temporaryName, [&] {
    if (Store(file.get(), localSize, temporaryName)) Rename(temporaryName, remoteName, localSize);
  });
}

void FtpControl::ConfirmStored(const std::string& temporaryName, const std::string& remoteName,
                               int64_t localSize) {
  replyText_.clear();
  replyCode_ = 0;
  Settle(temporaryName, [&] { Rename(temporaryName, remoteName, localSize); });
}

std::vector<std::string> FtpControl::ListFolder() {
  CURL* curl = session_->handle.get();
  std::string listing;
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
  try {
    Perform(folder_);
  } catch (...) {
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    throw;
  }
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  return ListedNames(listing);
}

int64_t FtpControl::FileSize(const std::string& name) {
  Ask(folder_ + name);
  curl_off_t size = -1;
  curl_easy_getinfo(session_->handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  return size;
}

void FtpControl::CloseSession() {
  session_->handle.reset();
}

// A request without data transfer: login, folder changes, SIZE.
void FtpControl::Ask(const std::string& path) {
  CURL* curl = session_->handle.get();
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
  Perform(path);
}

// STOR of file into the prepared folder under name, within the send's
// deadline; true when the server confirmed the transfer.
bool FtpControl::Store(std::FILE* file, int64_t size, const std::string& name) {
  CURL* curl = session_->handle.get();
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READDATA, file);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                   static_cast<long>(Timeouts.responseSeconds + size / Timeouts.minSendRate));
  Perform(folder_ + name);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  replyCode_ = static_cast<int32_t>(code);
  if (ConfirmsTransfer(code)) return true;
  replyText_ = "전송 확인 없음";
  return false;
}

// Gives a whole stored file its final name.
void FtpControl::Rename(const std::string& temporaryName, const std::string& remoteName,
                        int64_t localSize) {
  // A server that cannot tell the size (-1) is taken at its confirmation.
  const int64_t storedSize = FileSize(temporaryName);
  if (storedSize >= 0 && storedSize != localSize) {
    replyText_ = "크기 불일치: 보냄 " + std::to_string(localSize) + ", 서버 " +
                 std::to_string(storedSize) + " bytes";
    return;
  }
  Quote({"RNFR " + folder_ + temporaryName, "RNTO " + folder_ + remoteName});
  replyText_ = "전송 완료 (" + std::to_string(localSize) + " bytes)";
}

// Commands with a name in them (RNFR, RNTO, DELE), sent on their own.
void FtpControl::Quote(const std::vector<std::string>& commands) {
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
  for (const std::string& command : commands) {
    // A line break would smuggle in a command of its own.
    if (command.find_first_of("\r\n") != std::string::npos) {
      Fail(CURLE_QUOTE_ERROR, "line break in a name");
    }
    list.reset(curl_slist_append(list.release(), command.c_str()));
  }
  CURL* curl = session_->handle.get();
  curl_easy_setopt(curl, CURLOPT_QUOTE, list.get());
  try {
    Ask("");
  } catch (...) {
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    throw;
  }
  curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
}

// Runs step; a temporary file that did not become a confirmed upload, or
// whose step failed, is deleted from the server.
void FtpControl::Settle(const std::string& temporaryName, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    DeleteQuietly(temporaryName);
    throw;
  }
  if (replyText_.find("완료") == std::string::npos) DeleteQuietly(temporaryName);
}

// Best effort: a leftover temporary file is ignored by the head office.
void FtpControl::DeleteQuietly(const std::string& name) {
  try {
    Quote({"DELE " + folder_ + name});
  } catch (const Error&) {
  }
}

// path is relative to the server's root URL, so "/FX_a/" gives "ftp://host:port//FX_a/",
// which changes to the absolute folder /FX_a.
void FtpControl::Perform(const std::string& path) {
  CURL* curl = session_->handle.get();
  const std::string url =
      "ftp://" + Server + ":" + std::to_string(Port) + "/" + UrlEscapedPath(path);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  WriteLog(LogFile, "* " + url);
  char* errorText = session_->errorText;
  errorText[0] = '\0';
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) return;
  std::string description = curl_easy_strerror(code);
  if (errorText[0]) description += std::string(": ") + errorText;
  Fail(code, description);
}

void FtpControl::Fail(long code, const std::string& description) const {
  const std::string masked = Masked(description, Password);
  WriteLog(LogFile, "! (" + std::to_string(code) + ") " + masked);
  throw Error(code, masked);
}

}  // namespace ferrix
