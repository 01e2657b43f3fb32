/*
 * Runs SQL texts over one ODBC connection and turns parameters and columns into Values and back. A
 * Statement prepares its text on first use; Execute then binds the values, runs it and either
 * opens rows for Fetch and ReadRow or counts the changed ones. Statements refer to their Session,
 * which must outlive them, and look at its open flag before touching their handle. While the
 * session is writing, each statement without a result is also recorded in it, so that a savepoint
 * rollback can run it again. Failed calls raise with the driver's diagnostics, except while
 * disconnecting.
 */
#include "db/odbc/odbc_session.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "db/jet_errors.h"
#include "sysutil/text.h"

namespace ferrix::odbc {
namespace {

// When this many are kept, Kept drops them all and starts anew.
constexpr size_t kKeptStatements = 256;

// Drivers may report the date types by their ODBC 2 or ODBC 3 codes, so both sets are accepted.
bool IsDateType(SQLSMALLINT type) {
  return type == SQL_TYPE_DATE || type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP ||
         type == SQL_DATE || type == SQL_TIME || type == SQL_TIMESTAMP;
}

bool IsIntegerType(SQLSMALLINT type) {
  return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT ||
         type == SQL_BIT;
}

bool IsRealType(SQLSMALLINT type) {
  return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_NUMERIC ||
         type == SQL_DECIMAL;
}

// The number a text in an integer's own form stands for ("-12", not "012").
std::optional<int64_t> IntegerText(const Value& value) {
  const auto* text = std::get_if<std::string>(&value.data());
  if (!text) return std::nullopt;
  const std::string_view digits = std::string_view(*text).substr(text->starts_with('-') ? 1 : 0);
  // Only a text that the number would print back exactly is converted: "007" and "-0" stay texts.
  // Eighteen digits always fit into 64 bits, so stoll below cannot overflow.
  if (digits.empty() || !AllDigits(digits) || (digits.size() > 1 && digits[0] == '0') ||
      *text == "-0" || digits.size() > 18) {
    return std::nullopt;
  }
  return std::stoll(*text);
}

Error ValueTooLong(int64_t limit) {
  return Error(kValueTooLong, "value longer than " + std::to_string(limit) + " bytes");
}

}  // namespace

// A value as bound: its buffer lives until the statement has run.
struct Statement::Bound {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 1;
  SQLLEN indicator = 0;
  int64_t integer = 0;
  int32_t small = 0;
  double real = 0;
  std::u16string text;
  SQL_TIMESTAMP_STRUCT stamp{};
  SQLPOINTER Buffer() {
    switch (cType) {
      case SQL_C_SBIGINT:
        return &integer;
      case SQL_C_SLONG:
        return &small;
      case SQL_C_DOUBLE:
        return &real;
      case SQL_C_TYPE_TIMESTAMP:
        return &stamp;
      default:
        return text.data();
    }
  }
};

Session::~Session() {
  Disconnect();
}

void Session::CheckOpen() const {
  if (!open) engine::Raise(engine::kObjectInvalid);
}

NameQuoter Session::QuoteName() const {
  // The quote is copied into the function, which therefore does not depend on the session's
  // lifetime.
  return [quote = quote](std::string_view name) { return ferrix::QuoteName(name, quote); };
}

// Gives the one prepared statement for this exact text, shared by its users: running it again
// closes the rows of the run before. Hence callers read what they need at once and do not leave
// rows open.
std::shared_ptr<Statement> Session::Kept(const std::string& sql) {
  if (const auto found = kept.find(sql); found != kept.end()) return found->second;
  // Whoever still holds one of the dropped statements keeps it alive through the shared pointer.
  if (kept.size() >= kKeptStatements) kept.clear();
  return kept.emplace(sql, std::make_shared<Statement>(*this, sql)).first->second;
}

void Session::SetAutocommit(bool on) {
  const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  Check(SQLSetConnectAttrW(connection.get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(value)), 0),
        connection);
}

// The transaction is ended before autocommit goes back on, because switching it on commits
// whatever is still open, even when a rollback was asked for. If ending fails, the raise leaves
// the session marked as in a transaction.
void Session::EndTransaction(SQLSMALLINT completion) {
  CheckOpen();
  Check(SQLEndTran(SQL_HANDLE_DBC, connection.get(), completion), connection);
  SetAutocommit(true);
  inTransaction = false;
  writing = false;
  writes.clear();
}

// Can be called repeatedly. Results are not checked, as this also runs from the destructor, where
// a raise would end the program.
void Session::Disconnect() {
  if (!open) return;
  kept.clear();  // freed while the connection stands
  open = false;
  // An open transaction would make SQLDisconnect fail, so it is rolled back first.
  if (inTransaction) SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
  inTransaction = false;
  SQLDisconnect(connection.get());
}

Statement::Statement(Session& session, std::string sql) : session_(session), sql_(std::move(sql)) {}

Statement::~Statement() {
  // The driver manager frees a closed connection's statements itself.
  if (!session_.open) handle_.Forget();
}

void Statement::Bind(int index, const Value& value) {
  if (index < 1) engine::Raise(kItemNotFound);
  // Indexes count from 1. Binding 3 first makes room for three values, with 1 and 2 null until
  // they are bound.
  if (values_.size() < static_cast<size_t>(index)) values_.resize(index);
  values_[index - 1] = value;
}

void Statement::BindAll(const std::vector<Value>& values) {
  values_ = values;
}

void Statement::BindParameters(std::vector<Bound>& buffers) {
  // Sized before the first bind: the driver keeps the buffers' addresses until the statement runs,
  // and growing the vector later would move them.
  buffers.resize(values_.size());
  for (size_t i = 0; i < values_.size(); ++i) {
    Bound& bound = buffers[i];
    const Value& value = values_[i];
    struct Binder {
      Bound& bound;
      // True for Access. Other engines get a date as its text.
      bool timestamps;
      void operator()(std::monostate) const { bound.indicator = SQL_NULL_DATA; }
      // Jet flags: -1 is true.
      void operator()(bool v) const { (*this)(static_cast<int64_t>(v ? -1 : 0)); }
      void operator()(int64_t v) const {
        // A 32-bit number where it fits: not every driver takes 64-bit ones.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          bound.cType = SQL_C_SLONG;
          bound.sqlType = SQL_INTEGER;
          bound.small = static_cast<int32_t>(v);
        } else {
          bound.cType = SQL_C_SBIGINT;
          bound.sqlType = SQL_BIGINT;
          bound.integer = v;
        }
      }
      void operator()(double v) const {
        bound.cType = SQL_C_DOUBLE;
        bound.sqlType = SQL_DOUBLE;
        bound.real = v;
      }
      void operator()(const std::string& v) const {
        bound.cType = SQL_C_WCHAR;
        bound.text = Wide(v);
        bound.sqlType = bound.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        // Column size counts characters and the indicator bytes: "abc" gives 3 and 6. An empty
        // text still has size 1, as a size of 0 may be refused.
        bound.size = std::max<size_t>(bound.text.size(), 1);
        bound.indicator = static_cast<SQLLEN>(bound.text.size() * sizeof(char16_t));
      }
      void operator()(const DateTime& v) const {
        if (!timestamps) return (*this)(v.Text());
        bound.cType = SQL_C_TYPE_TIMESTAMP;
        bound.sqlType = SQL_TYPE_TIMESTAMP;
        bound.size = 19;
        bound.stamp = {static_cast<SQLSMALLINT>(v.Year()),
                       static_cast<SQLUSMALLINT>(v.Month()),
                       static_cast<SQLUSMALLINT>(v.Day()),
                       static_cast<SQLUSMALLINT>(v.Hour()),
                       static_cast<SQLUSMALLINT>(v.Minute()),
                       static_cast<SQLUSMALLINT>(v.Second()),
                       0};
      }
    };
    std::visit(Binder{bound, session_.access}, value.data());
    Check(SQLBindParameter(handle_.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                           bound.cType, bound.sqlType, bound.size, 0, bound.Buffer(),
                           static_cast<SQLLEN>(bound.text.size() * sizeof(char16_t)),
                           &bound.indicator),
          handle_);
  }
}

void Statement::Prepare() {
  session_.CheckOpen();
  if (handle_.get()) return;
  Handle prepared(SQL_HANDLE_STMT, session_.connection.get());
  std::u16string text = Wide(sql_);
  Check(SQLPrepareW(prepared.get(), Chars(text), static_cast<SQLINTEGER>(text.size())), prepared);
  // Kept only after the text was accepted, so a failed Prepare leaves no handle and the next call
  // tries again.
  handle_ = std::move(prepared);
}

void Statement::Execute() {
  Prepare();
  // A statement with open rows cannot be executed again, and the old parameter addresses are
  // released before the buffers change.
  CloseRows();
  SQLFreeStmt(handle_.get(), SQL_RESET_PARAMS);
  BindParameters(bound_);
  const SQLRETURN result = SQLExecute(handle_.get());
  // SQL_NO_DATA is no error here: an UPDATE or DELETE that found no row reports it, and it counts
  // as zero rows.
  if (result != SQL_NO_DATA) Check(result, handle_);
  SQLSMALLINT columns = 0;
  Check(SQLNumResultCols(handle_.get(), &columns), handle_);
  changed_ = 0;
  if (columns > 0) {
    rowsOpen_ = true;
    // The text never changes, so the columns are described once and the layout is shared by later
    // runs.
    if (!layout_) Describe();
    return;
  }
  SQLLEN rows = 0;
  if (result != SQL_NO_DATA) Check(SQLRowCount(handle_.get(), &rows), handle_);
  // A driver that cannot tell the count gives -1, which is taken as 0.
  changed_ = std::max<SQLLEN>(rows, 0);
  if (session_.writing) session_.writes.push_back({sql_, values_, changed_});
}

void Statement::Describe() {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(handle_.get(), &count), handle_);
  std::vector<std::string> names(count);
  std::vector<bool> dates(count);
  types_.assign(count, SQL_WVARCHAR);
  for (SQLSMALLINT i = 0; i < count; ++i) {
    std::u16string name(256, u'\0');
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeColW(handle_.get(), static_cast<SQLUSMALLINT>(i + 1), Chars(name),
                          static_cast<SQLSMALLINT>(name.size()), &length, &type, &size, &digits,
                          &nullable),
          handle_);
    // The length is that of the full name, even if it was cut to the buffer, so it is held to 255
    // units.
    name.resize(
        std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), name.size() - 1));
    names[i] = Narrow(name);
    types_[i] = type;
    dates[i] = IsDateType(type);
  }
  layout_ = std::make_shared<const ColumnLayout>(std::move(names), std::move(dates));
}

bool Statement::Fetch() {
  session_.CheckOpen();
  if (!rowsOpen_) return false;
  const SQLRETURN result = SQLFetch(handle_.get());
  if (result == SQL_NO_DATA) {
    // Closing at the end frees a kept statement for its next run; further calls return false.
    CloseRows();
    return false;
  }
  Check(result, handle_);
  return true;
}

void Statement::CloseRows() {
  // After a disconnect the handle is no longer valid, so only the flag is cleared.
  if (rowsOpen_ && session_.open) SQLFreeStmt(handle_.get(), SQL_CLOSE);
  rowsOpen_ = false;
}

void Statement::ReadRow(std::vector<Value>& row, bool asStored) {
  row.resize(types_.size());
  for (size_t i = 0; i < types_.size(); ++i) {
    row[i] = ReadColumn(static_cast<SQLUSMALLINT>(i + 1), asStored);
  }
}

std::vector<Value> Statement::ReadRow(bool asStored) {
  std::vector<Value> row;
  ReadRow(row, asStored);
  return row;
}

Value Statement::ReadColumn(SQLUSMALLINT column, bool asStored) {
  const SQLSMALLINT type = types_[column - 1];
  SQLLEN indicator = 0;
  if (IsIntegerType(type)) {
    // Read as text: SQLite keeps whatever was stored ("1,250" in a number
    // column), and the callers convert such a text as Jet would.
    Value text = ReadText(column);
    const std::optional<int64_t> number = IntegerText(text);
    // A null or a text such as "1,250" is returned as it was read.
    if (!number) return text;
    // Jet's Yes/No reads as -1 for true.
    return type == SQL_BIT && *number != 0 ? Value(-1) : Value(*number);
  }
  if (IsRealType(type)) {
    double number = 0;
    Check(SQLGetData(handle_.get(), column, SQL_C_DOUBLE, &number, 0, &indicator), handle_);
    if (indicator == SQL_NULL_DATA) return {};
    return number;
  }
  Value text = ReadText(column);
  // Outside Access a caller that wants the stored form gets the text; otherwise it is parsed, and
  // a text that is no date comes back unchanged.
  if (!IsDateType(type) || text.IsNull() || (asStored && !session_.access)) return text;
  if (const auto moment = DateTime::Parse(text.Text())) return *moment;
  return text;
}

// In pieces: a text may be longer than any buffer.
Value Statement::ReadText(SQLUSMALLINT column) {
  const int64_t limit = session_.valueLimit;
  std::u16string text;
  char16_t piece[2048];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN result =
        SQLGetData(handle_.get(), column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
    if (result == SQL_NO_DATA) break;
    Check(result, handle_);
    if (indicator == SQL_NULL_DATA) return {};
    // One unit of each piece is the terminator, so 5000 units arrive as 2047, 2047 and 906.
    const size_t whole = sizeof piece / sizeof(char16_t) - 1;
    const size_t units = indicator == SQL_NO_TOTAL || indicator < 0
                             ? whole
                             : std::min(whole, static_cast<size_t>(indicator) / sizeof(char16_t));
    // Each UTF-16 unit is at least one byte of UTF-8.
    if (limit >= 0 && indicator != SQL_NO_TOTAL &&
        static_cast<int64_t>(indicator / sizeof(char16_t)) > limit) {
      throw ValueTooLong(limit);
    }
    text.append(piece, units);
    if (limit >= 0 && static_cast<int64_t>(text.size()) > limit) throw ValueTooLong(limit);
    // Plain success means the last piece; a cut one reports SQL_SUCCESS_WITH_INFO.
    if (result == SQL_SUCCESS) break;
  }
  std::string utf8 = Narrow(text);
  // The limit is in UTF-8 bytes: with a limit of 10, six letters "ä" pass the checks above as 6
  // units but fail here as 12 bytes.
  if (limit >= 0 && static_cast<int64_t>(utf8.size()) > limit) throw ValueTooLong(limit);
  return utf8;
}

}  // namespace ferrix::odbc
