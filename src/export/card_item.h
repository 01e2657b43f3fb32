// The CardItemTB row, written by the sales export (the card payments of a
// changed sale) and by the card payment export.
#pragma once

#include <string>

#include "db/jet.h"
#include "export/export.h"
#include "export/script_run.h"

namespace ferrix {

// The columns of every card query, under the aliases CardItemInsert and
// SamePayment read; the query goes on with its FROM.
inline constexpr char kCardQueryColumns[] =
    "SELECT s_id, '20' & Left([date],2) & '.' & Mid([date],3,2) AS days, RDATE AS DAY, "
    "       Left([date],2) & '.' & Mid([date],3,2) & '.' & Mid([date],5,2) & ' ' & "
    "Mid([date],7,2) & ':' & Mid([date],9,2) AS daytime,"
    "       card_kind, card_name, offer_name, price_total AS price_cards, card_no as cardno, "
    "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, SignName";

// The two exporters write CI_SIGNNAME differently: the sales export the
// absolute value of the number in SignName, the card export the text.
enum class SignNameForm { AbsoluteNumber, Text };

// Reads the run's fee table unless it is read already; raises when it cannot
// be read. It is read through a connection of its own: an export whose read
// span holds config.mdb must read it before the span begins, or a till
// waiting there to commit would hold that connection off until it times out.
void ReadFees(const ExportSettings& run, ScriptRun& scriptRun);

// The insert of the current row of a card query (columns under the query's
// aliases); the fee rate comes from the run's fee table through Rate_call.
// Raises when the fee table cannot be read.
std::string CardItemInsert(const ExportSettings& run, ScriptRun& scriptRun, const Recordset& card,
                           SignNameForm signName);

// What tells payments apart, as one text: two rows of card queries with the
// same key are copies of one payment (the data.mdb and the config.mdb copy).
std::string PaymentKey(const Recordset& payment);

}  // namespace ferrix
