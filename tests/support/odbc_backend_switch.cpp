// Linked into the suites that run once per backend: on the ODBC run, every
// shop database they open goes through ODBC.
#include "db/jet.h"
#include "support/test_backend.h"

namespace {

[[maybe_unused]] const bool kSwitched = [] {
  if (ferrix::test::OnOdbc()) ferrix::SetOdbcConnection("*", ferrix::test::OdbcTestConnection());
  return true;
}();

}  // namespace
