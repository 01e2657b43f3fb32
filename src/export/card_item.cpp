#include "export/card_item.h"

#include "app/run_context.h"
#include "db/convert.h"
#include "export/export.h"
#include "export/script_procedure.h"

namespace ferrix {
namespace {

// Apostrophes doubled, for a text literal of the local query.
std::string JetLiteral(const std::string& text) {
  std::string literal;
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal;
}

int16_t LookUpRate(const std::string& cardKind, int& step) {
  std::unique_ptr<Database> config;
  std::unique_ptr<Recordset> codes;
  int16_t rate = 0;
  step = 1;
  JetOpenDB(config, Ctx().ConfigDbPath);
  step = 2;
  codes = OpenRows(config.get(),
                   "SELECT * From Credit_code Where Card_Kind = '" + JetLiteral(cardKind) + "'");
  step = 3;
  if (codes->RecordCount() > 0) rate = CheckedInteger(codes->Field("Rate"));
  step = 4;
  CloseQuietly(codes);
  CloseQuietly(config);
  return rate;
}

}  // namespace

int16_t Rate_call(const std::string& cardKind) {
  int step = 0;
  int16_t rate = 0;
  RunTrapped("Rate_call", step, [&] { rate = LookUpRate(cardKind, step); });
  return rate;
}

std::string CardItemInsert(const Recordset& card, SignNameForm signName) {
  const RunContext& ctx = Ctx();
  const int16_t rate = Rate_call(card.Field("card_kind").Text());
  const Value price = card.Field("price_cards");
  const int32_t net = rate == 0 ? 0 : ToLng(Value(ToDbl(price) * (1 - rate * 0.01)));
  const DateTime now = NowDateTime();

  InsertStatement insert("CardItemTB", ") ", " Values (");
  insert.Number("CI_S_ID", ToLng(card.Field("s_id")));
  insert.Text("CI_GROUP", ctx.Group);
  insert.Text("CI_SANGHO", ctx.Sangho);
  insert.Text("CI_CHAIRMAN", ctx.Chairman);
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
