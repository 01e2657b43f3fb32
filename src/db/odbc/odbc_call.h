// ODBC handles, texts and diagnostics: a handle freed with its owner, UTF-8
// texts as the wide texts ODBC takes, and a failed call raised as
// ferrix::Error with the Jet number of its SQLSTATE.
#pragma once

#include <string>
#include <string_view>

#include "db/odbc/odbc_api.h"

namespace ferrix::odbc {

class Handle {
 public:
  Handle() = default;
  // Allocates a handle of the type under parent; raises on failure.
  Handle(SQLSMALLINT type, SQLHANDLE parent);
  ~Handle() { Free(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : type_(other.type_), handle_(other.handle_) { other.Forget(); }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Free();
      type_ = other.type_;
      handle_ = other.handle_;
      other.Forget();
    }
    return *this;
  }

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  // Once its connection is gone, the driver manager has freed it already.
  void Forget() { handle_ = SQL_NULL_HANDLE; }
  void Free();

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Raises the handle's diagnostics unless result is a success.
void Check(SQLRETURN result, const Handle& handle);
[[noreturn]] void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

std::u16string Wide(std::string_view utf8);
std::string Narrow(std::u16string_view wide);
// ODBC's wide characters are 16-bit on both systems.
inline SQLWCHAR* Chars(std::u16string& text) {
  return reinterpret_cast<SQLWCHAR*>(text.data());
}

// A text the driver gives (SQLGetInfoW), as UTF-8; empty when it has none.
std::string InfoText(const Handle& connection, SQLUSMALLINT item);

}  // namespace ferrix::odbc
