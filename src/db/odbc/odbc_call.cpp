#include "db/odbc/odbc_call.h"

#include <cstdint>
#include <string>

#include "db/jet_errors.h"

namespace ferrix::odbc {
namespace {

// The driver's SQLSTATEs and the Jet numbers callers know them by; any other
// state gives the driver's own number (SQLite's driver: the engine's code,
// as the SQLite backend raises it).
struct StateNumber {
  std::string_view state;
  long jet;
};
constexpr StateNumber kJetNumbers[] = {
    {"IM002", kOdbcConnectFailed},  // no such data source or driver
    {"IM003", kOdbcConnectFailed},  // the driver cannot be loaded
    {"08001", kOdbcConnectFailed},  // the database cannot be reached
    {"08004", kOdbcConnectFailed},  // the database refused the connection
    {"07002", 3061},                // too few parameters: a name that is no column
    {"42S22", 3061},
    {"42S02", 3078},  // no such table or query
    {"42000", 3075},  // syntax error in query expression
    {"22007", 3464},  // data type mismatch in criteria expression
    {"22018", 3464},
    {"22001", 3163},  // the field is too small for the data
    {"23000", 3022},  // a duplicate value in a key
    {"40001", kWriteConflict},
    {"HYT00", 3260},  // locked by another user: the wait ran out
};

}  // namespace

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
  const SQLRETURN result = SQLAllocHandle(type, parent, &handle_);
  if (!SQL_SUCCEEDED(result)) {
    handle_ = SQL_NULL_HANDLE;
    if (parent == SQL_NULL_HANDLE) throw Error(kOdbcConnectFailed, "no ODBC environment");
    RaiseDiagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent);
  }
}

void Handle::Free() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

void Check(SQLRETURN result, const Handle& handle) {
  if (!SQL_SUCCEEDED(result)) RaiseDiagnostics(handle.type(), handle.get());
}

namespace {

// The Jet error number of a driver's diagnostic: from its SQLSTATE, or the
// driver's native number for a state the table does not name.
long JetNumber(std::string_view sqlstate, long native) {
  for (const StateNumber& entry : kJetNumbers) {
    if (entry.state == sqlstate) return entry.jet;
  }
  return native;
}

// A driver's message as Jet's own would read: without the "[vendor][part]"
// prefixes ODBC puts before it and the native number a driver may add.
std::string JetText(std::string message, long native) {
  while (message.starts_with('[') && message.find(']') != std::string::npos) {
    message.erase(0, message.find(']') + 1);
  }
  const std::string number = " (" + std::to_string(native) + ")";
  if (message.ends_with(number)) message.resize(message.size() - number.size());
  return message;
}

}  // namespace

// The number comes from the first record that is no warning; the messages
// of all records are kept (unixODBC says which driver it could not load in
// a warning before the error).
void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  constexpr SQLSMALLINT kRecordsRead = 4;
  std::string messages;
  std::string sqlstate;
  long number = 0;
  for (SQLSMALLINT record = 1; record <= kRecordsRead; ++record) {
    std::u16string state(6, u'\0');
    std::u16string message(1024, u'\0');
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, Chars(state), &native, Chars(message),
                                      static_cast<SQLSMALLINT>(message.size()), &length))) {
      break;
    }
    message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                    message.size() - 1));
    state.resize(5);
    messages += (messages.empty() ? "" : " / ") + JetText(Narrow(message), native);
    const bool warning = state.starts_with(u"01");
    if (sqlstate.empty() || (!warning && sqlstate.starts_with("01"))) {
      sqlstate = Narrow(state);
      number = JetNumber(sqlstate, native);
    }
  }
  if (sqlstate.empty()) throw Error(kOdbcConnectFailed, "ODBC call failed");
  // A connection that failed with warnings alone: the driver manager could
  // not load the driver (unixODBC).
  if (sqlstate.starts_with("01") && type != SQL_HANDLE_STMT) number = kOdbcConnectFailed;
  throw Error(number, messages);
}

std::u16string Wide(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const size_t length = byte < 0x80       ? 1
                          : byte >> 5 == 6  ? 2
                          : byte >> 4 == 14 ? 3
                          : byte >> 3 == 30 ? 4
                                            : 0;
    if (length == 0 || i + length > utf8.size()) {
      wide += u'\uFFFD';
      ++i;
      continue;
    }
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (code >> 10));
      wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      wide += static_cast<char16_t>(code);
    }
    i += length;
  }
  return wide;
}

std::string Narrow(std::u16string_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  auto put = [&](char32_t code) {
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  };
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      put(0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      put(0xFFFD);  // a lone surrogate
    } else {
      put(unit);
    }
  }
  return utf8;
}

std::string InfoText(const Handle& connection, SQLUSMALLINT item) {
  std::u16string text(256, u'\0');
  SQLSMALLINT bytes = 0;
  const SQLRETURN result =
      SQLGetInfoW(connection.get(), item, Chars(text),
                  static_cast<SQLSMALLINT>(text.size() * sizeof(char16_t)), &bytes);
  if (!SQL_SUCCEEDED(result)) return "";
  text.resize(std::min(text.size() - 1, static_cast<size_t>(bytes) / sizeof(char16_t)));
  return Narrow(text);
}

}  // namespace ferrix::odbc
