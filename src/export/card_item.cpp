#include "export/card_item.h"

#include <map>
#include <optional>

#include "db/checked.h"
#include "db/convert.h"
#include "db/sql_text.h"
#include "export/export.h"
#include "export/insert_statement.h"
#include "export/script_procedure.h"
#include "export/source_rows.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kReadFees = 1, kLookUpKind = 3;

// Card kinds compare as the database compares texts: letter case aside.
std::string FoldedKind(const std::string& kind) {
  return LowerCase(kind);
}

// Read once per run: a locked config.mdb would otherwise cost its wait for
// every card row.
std::map<std::string, Value> ReadFeeTable(const ExportSettings& run) {
  std::unique_ptr<Database> config;
  std::unique_ptr<Recordset> codes;
  std::map<std::string, Value> fees;
  try {
    JetOpenDB(config, run.ConfigDbPath, run.LogPath);
    codes = OpenRows(config.get(), "SELECT Card_Kind, Rate From Credit_code");
    VisitRows(*codes, [&] {
      fees.emplace(FoldedKind(codes->Field("Card_Kind").Text()), codes->Field("Rate"));
    });
  } catch (...) {
    CloseQuietly(codes);
    CloseQuietly(config);
    throw;
  }
  CloseQuietly(codes);
  CloseQuietly(config);
  return fees;
}

// The fee table of the run. Raises when it cannot be read: a card row must
// not go out with a fee it could not look up.
const std::map<std::string, Value>& Fees(const ExportSettings& run, RunTally& tally) {
  std::optional<std::map<std::string, Value>>& fees = tally.fees;
  if (!fees) fees = ReadFeeTable(run);
  return *fees;
}

}  // namespace

void ReadFees(const ExportSettings& run, ScriptRun& scriptRun) {
  Fees(run, scriptRun.tally);
}

// A kind without a fee row has rate 0; a rate that is null or out of range is
// reported and counts as 0.
int16_t Rate_call(const ExportSettings& run, ScriptRun& scriptRun, const std::string& cardKind) {
  int step = 0;
  int16_t rate = 0;
  RunTrapped(scriptRun, run.LogPath, "Rate_call", step, [&] {
    step = kReadFees;
    const std::map<std::string, Value>& fees = Fees(run, scriptRun.tally);
    step = kLookUpKind;
    const auto found = fees.find(FoldedKind(cardKind));
    if (found != fees.end()) rate = CheckedInteger(found->second);
  });
  return rate;
}

std::string PaymentKey(const Recordset& payment) {
  std::string key;
  for (const char* column :
       {"s_id", "daytime", "sNo", "price_cards", "card_kind", "cardno", "is_cancel", "DAY"}) {
    const std::string text = payment.Field(column).Text();
    key += std::to_string(text.size()) + ':' + text;
  }
  return key;
}

std::string CardItemInsert(const ExportSettings& run, ScriptRun& scriptRun, const Recordset& card,
                           SignNameForm signName) {
  ReadFees(run, scriptRun);
  const int16_t rate = Rate_call(run, scriptRun, card.Field("card_kind").Text());
  const Value price = card.Field("price_cards");
  const int32_t net = rate == 0 ? 0 : ToLng(Value(ToDbl(price) * (1 - rate * 0.01)));
  const DateTime now = NowDateTime();

  InsertStatement insert("CardItemTB", ") ", " Values (");
  insert.Number("CI_S_ID", ToLng(card.Field("s_id")));
  insert.Text("CI_GROUP", run.Group);
  insert.Text("CI_SANGHO", run.Sangho);
  insert.Text("CI_CHAIRMAN", run.Chairman);
  insert.Quoted("CI_IN_DATE", now.Format("yyyy-MM-dd"));
  insert.Quoted("CI_IN_TIME", now.Format("hh:nn:ss"));
  insert.Text("CI_DAYS", card.Field("days"));
  insert.Text("CI_DAY", card.Field("DAY"));
  insert.Text("CI_DAYTIME", card.Field("daytime"));
  insert.Text("CI_CARD_KIND", card.Field("card_kind"));
  insert.Text("CI_NAME", card.Field("card_name"));
  insert.Text("CI_OFFER_NAME", card.Field("offer_name"));
  insert.Number("CI_PRICE_CARDS", ToLng(price));
  insert.Quoted("CI_RATES", std::to_string(rate));
  insert.Number("CI_CASH", net);
  insert.Text("CI_CARDNO", card.Field("cardno"));
  insert.Text("CI_NO", card.Field("sNo"));
  insert.Quoted("CI_IS_CANCEL", AbsoluteDigits(card.Field("is_cancel")));
  insert.Text("CI_KIND", card.Field("kind"));
  insert.Text("CI_KIND2", card.Field("kind2"));
  insert.Quoted("CI_IS_CREDIT", AbsoluteDigits(card.Field("is_credit")));
  insert.Quoted("CI_VOID", AbsoluteDigits(card.Field("void")));
  if (signName == SignNameForm::Text) {
    insert.Text("CI_SIGNNAME", card.Field("SignName"));
  } else {
    insert.Quoted("CI_SIGNNAME", AbsoluteDigits(card.Field("SignName")));
  }
  return insert.Statement();
}

}  // namespace ferrix
