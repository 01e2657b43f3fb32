// Script generation: the control that writes one upload script per run, and
// the exporters that fill it, one per family of head-office tables.
#pragma once

#include <cstdint>
#include <string>

namespace ferrix {

// Writes this run's upload script: period, exporters in their fixed order,
// "# END #", and the script deleted when no source had rows. True when it
// reached its end.
bool FX_MakeSQL();

// How many error reports script generation has written in this process.
int ScriptFailureCount();

// Sets DateFrom and DateTo to the current business day.
bool Get_RDate();

// Sales with their items (and the card payments of changed sales).
bool MakeSQL_Selling();

// Card payments of config.mdb.
bool MakeSQL_Credit2();

// Fee rate of a card kind in percent; 0 when the kind has none.
int16_t Rate_call(const std::string& cardKind);

// Customer sales of config.mdb.
bool MakeSQL_CustomerSelling();

// Attendance entries, and the removals of deleted entries, which it consumes.
bool MakeSQL_EmployeeItem();

// The daily summaries are in export/daily_export.h.

}  // namespace ferrix
