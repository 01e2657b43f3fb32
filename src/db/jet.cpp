#include "db/jet.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "db/backend.h"
#include "db/jet_errors.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

// A file as a directory listing shows it: no directories, no hidden files.
bool IsListedFile(const std::string& path) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::error_code error;
  return std::filesystem::is_regular_file(file, error) &&
         !Utf8FromPath(file.filename()).starts_with(".");
}

std::string NumberAndDescription(const std::exception& failure) {
  const auto* error = dynamic_cast<const Error*>(&failure);
  return "(" + std::to_string(error ? error->code() : 0) + ") " + failure.what();
}

// By the file's name in lower case.
std::mutex connectionsLock;
std::map<std::string, std::string>& OdbcConnections() {
  static std::map<std::string, std::string> connections;
  return connections;
}

// A path as the value of a connection string's attribute: a ';' in it would
// end the value and begin an attribute of the folder's choosing, so such a
// path goes in braces, ODBC's quoting ('}' doubled). A driver that knows no
// braces then fails to connect rather than connect elsewhere.
std::string AttributeValue(const std::string& path) {
  if (path.find_first_of(";{}") == std::string::npos) return path;
  std::string braced = "{";
  for (char c : path) braced += c == '}' ? "}}" : std::string(1, c);
  return braced + "}";
}

std::string WithPath(std::string connection, const std::string& path) {
  constexpr std::string_view kPath = "{path}";
  const std::string value = AttributeValue(path);
  for (size_t at = connection.find(kPath); at != std::string::npos;
       at = connection.find(kPath, at + value.size())) {
    connection.replace(at, kPath.size(), value);
  }
  return connection;
}

// The connection string SetOdbcConnection gave the file, if any.
std::optional<std::string> NamedConnection(const std::string& path) {
  const std::lock_guard lock(connectionsLock);
  const auto& connections = OdbcConnections();
  auto found = connections.find(LowerCase(Utf8FromPath(PathFromUtf8(path).filename())));
  if (found == connections.end()) found = connections.find("*");
  if (found == connections.end()) return std::nullopt;
  return WithPath(found->second, AbsolutePath(path));
}

// Jet and ACE files start with 00 01 00 00 and their engine's name.
bool HasJetHeader(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  char header[19] = {};
  file.read(header, sizeof header);
  const std::string_view bytes(header, static_cast<size_t>(file.gcount()));
  return bytes.size() == sizeof header && bytes.substr(0, 4) == std::string_view("\0\1\0\0", 4) &&
         (bytes.substr(4) == "Standard Jet DB" || bytes.substr(4) == "Standard ACE DB");
}

// The Access driver takes the Jet dialect as it is written.
std::string AccessConnection(const std::string& path) {
  return "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=" + AttributeValue(AbsolutePath(path)) +
         ";";
}

std::unique_ptr<Database> Connect(const std::string& path, FileAccess access) {
  if (const auto connection = NamedConnection(path)) {
    return OpenOdbcDatabase(*connection, path, access);
  }
  if (HasJetHeader(path)) return OpenOdbcDatabase(AccessConnection(path), path, access);
  return OpenSqliteDatabase(path, access);
}

// A shop database that is there but cannot be opened (damaged, locked by
// another writer, not a database at all) leaves the run without its rows: the
// shop's staff must see why in every run, not only in a debug run's daily log.
void ReportEngineFailure(const std::string& line, const std::string& runLogPath) {
  MsgDebug(line);
  if (!runLogPath.empty()) MsgFileMS(line, runLogPath);
}

}  // namespace

void SetOdbcConnection(const std::string& fileName, const std::string& connection) {
  const std::lock_guard lock(connectionsLock);
  if (connection.empty()) {
    OdbcConnections().erase(LowerCase(fileName));
  } else {
    OdbcConnections()[LowerCase(fileName)] = connection;
  }
}

bool JetOpenDB(std::unique_ptr<Database>& database, const std::string& path,
               const std::string& runLogPath) {
  if (!IsListedFile(path)) {
    MsgDebug("E))JetOpenDB[0/]" + path + " 파일을 열 수 없어 Open Function 종료......");
    return false;
  }
  try {
    database = Connect(path, FileAccess::kReadWrite);
    return true;
  } catch (const std::exception& failure) {
    ReportEngineFailure("E)JetOpenDB[0]" + path + ": " + NumberAndDescription(failure), runLogPath);
    return false;
  }
}

bool JetOpenDBReadOnly(std::unique_ptr<Database>& database, const std::string& path,
                       std::string& failure) {
  if (!IsListedFile(path)) {
    failure = "no such file";
    return false;
  }
  try {
    database = Connect(path, FileAccess::kReadOnly);
    return true;
  } catch (const std::exception& e) {
    failure = NumberAndDescription(e);
    return false;
  }
}

bool JetOpenRST(Database* database, std::unique_ptr<Recordset>& recordset,
                const std::string& source, int type, const std::vector<Value>& parameters) {
  try {
    recordset = JetOpenRSTOrRaise(database, source, type, parameters);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A bare table name opens the whole table; dbOpenTable reads it as a dynaset.
std::unique_ptr<Recordset> JetOpenRSTOrRaise(Database* database, const std::string& source,
                                             int type, const std::vector<Value>& parameters) {
  try {
    if (!database) engine::Raise(kObjectNotSet);
    return database->OpenRecordset(source, type, parameters);
  } catch (const std::exception& failure) {
    MsgDebug("E)JetOpenRST[0]" + source + ": " + NumberAndDescription(failure));
    throw;
  }
}

}  // namespace ferrix
