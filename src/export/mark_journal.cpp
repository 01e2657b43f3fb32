#include "export/mark_journal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "db/engine.h"
#include "db/jet.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/path.h"

namespace ferrix {
namespace {

// Texts are written with their length, so that any byte may stand in them.
void PutText(std::ostream& out, const std::string& text) {
  out << text.size() << ' ' << text << '\n';
}

std::string GetText(std::istream& in) {
  size_t size = 0;
  in >> size;
  in.get();
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  in.get();
  return text;
}

void PutValue(std::ostream& out, const Value& value) {
  if (value.IsNull()) {
    out << "n\n";
  } else if (const auto* number = std::get_if<int64_t>(&value.data())) {
    out << "i " << *number << '\n';
  } else if (const auto* real = std::get_if<double>(&value.data())) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *real);
    out << "d " << text << '\n';
  } else {
    out << "t ";
    PutText(out, value.Text());
  }
}

Value GetValue(std::istream& in) {
  char kind = 0;
  in >> kind;
  if (kind == 'n') return {};
  if (kind == 'i') {
    int64_t number = 0;
    in >> number;
    return Value(number);
  }
  if (kind == 'd') {
    double real = 0;
    in >> real;
    return Value(real);
  }
  in.get();
  return Value(GetText(in));
}

std::string Serialized(const JournaledBatch& batch) {
  std::ostringstream out;
  PutText(out, batch.database);
  PutText(out, batch.script);
  out << batch.start << ' ' << batch.end << ' ' << batch.marks.size() << '\n';
  for (const JournaledMark& mark : batch.marks) {
    PutText(out, mark.sql);
    out << mark.values.size() << '\n';
    for (const Value& value : mark.values) PutValue(out, value);
  }
  out << "end\n";
  return out.str();
}

// Nothing when the journal is missing or not whole.
std::optional<JournaledBatch> ReadJournal(const std::string& journalPath) {
  std::ifstream in(PathFromUtf8(journalPath), std::ios::binary);
  if (!in) return std::nullopt;
  JournaledBatch batch;
  batch.database = GetText(in);
  batch.script = GetText(in);
  size_t marks = 0;
  in >> batch.start >> batch.end >> marks;
  for (size_t i = 0; in && i < marks; ++i) {
    in >> std::ws;
    JournaledMark mark{GetText(in), {}};
    size_t values = 0;
    in >> values;
    for (size_t v = 0; in && v < values; ++v) mark.values.push_back(GetValue(in));
    batch.marks.push_back(std::move(mark));
  }
  std::string end;
  in >> end;
  if (!in || end != "end") return std::nullopt;
  return batch;
}

void SetMarks(const JournaledBatch& batch, const std::string& runLogPath) {
  std::unique_ptr<Database> database;
  if (!JetOpenDB(database, batch.database, runLogPath)) {
    throw Error(kOdbcConnectFailed, batch.database);
  }
  database->BeginTrans();
  try {
    for (const JournaledMark& mark : batch.marks) {
      engine::Statement statement = engine::Prepare(database->handle(), mark.sql);
      for (size_t i = 0; i < mark.values.size(); ++i) {
        engine::Bind(statement.get(), static_cast<int>(i + 1), mark.values[i]);
      }
      while (engine::Step(statement.get())) {
      }
    }
    database->CommitTrans();
  } catch (...) {
    database->Rollback();
    throw;
  }
}

void CutBack(const JournaledBatch& batch) {
  if (FileSize(batch.script) <= batch.start) return;
  if (const int error = TruncateFile(batch.script, batch.start)) {
    throw Error(error, std::strerror(error));
  }
}

}  // namespace

void JournalBatch(const std::string& journalPath, const JournaledBatch& batch) {
  const std::string text = Serialized(batch);
  if (const int error = WriteOwnerOnlyFile(journalPath, text)) throw Error(error, std::strerror(error));
}

void ClearBatchJournal(const std::string& journalPath) {
  std::remove(journalPath.c_str());
}

void FinishJournaledBatch(const std::string& journalPath, const std::string& runLogPath) {
  const std::optional<JournaledBatch> batch = ReadJournal(journalPath);
  if (batch) {
    const std::string name = batch->script.substr(batch->script.rfind('/') + 1);
    try {
      if (FileSize(batch->script) < batch->end) throw Error(0, "lines missing");
      SetMarks(*batch, runLogPath);
      MsgFile("MakeSQL ... 끊긴 배치 표시 ... " + name, runLogPath);
    } catch (const std::exception&) {
      CutBack(*batch);
      MsgFile("MakeSQL ... 끊긴 배치 제외 ... " + name, runLogPath);
    }
  }
  ClearBatchJournal(journalPath);
}

}  // namespace ferrix
