#include "export/script_run.h"

#include <variant>

namespace ferrix {
namespace {

// The columns that tell one payment from another; the copies of a payment in
// data.mdb and config.mdb agree on them.
std::string PaymentKey(const Recordset& card) {
  std::string key;
  for (const char* column :
       {"s_id", "daytime", "sNo", "price_cards", "card_kind", "cardno", "is_cancel", "DAY"}) {
    key += card.Field(column).Text();
    key += '\x1f';
  }
  return key;
}

}  // namespace

void ScriptRun::NoteCardPayment(const Recordset& card) {
  cardPayments_.insert(PaymentKey(card));
}

bool ScriptRun::CardPaymentWritten(const Recordset& card) const {
  return !cardPayments_.empty() && cardPayments_.contains(PaymentKey(card));
}

void ScriptRun::Touch(const Value& businessDay) {
  if (const auto* day = std::get_if<DateTime>(&businessDay.data())) {
    touchedDays_.insert(day->days);
  } else if (const auto* text = std::get_if<std::string>(&businessDay.data())) {
    if (auto parsed = DateTime::Parse(*text)) touchedDays_.insert(parsed->days);
  }
}

ScriptRun& ThisRun() {
  static ScriptRun run;
  return run;
}

void StartScriptRun() {
  ThisRun() = ScriptRun();
}

}  // namespace ferrix
