/*
 * Stores a batch of marks as length-prefixed text and, after a run was cut short, reads it back
 * and settles it. Settling either sets the marks in one transaction or truncates the script to
 * where the batch began; the journal stays on disk only when neither could be done. Writer and
 * reader mirror each other field by field, so a change to PutText, PutValue or Serialized needs
 * the same change in GetText, GetValue or ReadJournal.
 */
#include "export/mark_journal.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "db/jet.h"
#include "db/statement.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/path.h"

namespace ferrix {
namespace {

// Texts are written with their length, so that any byte may stand in them.
void PutText(std::ostream& out, const std::string& text) {
  // The length counts bytes: "abc" is written as "3 abc" and a line end.
  out << text.size() << ' ' << text << '\n';
}

std::string GetText(std::istream& in) {
  size_t size = 0;
  in >> size;
  // Takes exactly the one space after the length, so a text that itself begins with blanks or line
  // ends keeps them.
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
    // Seventeen significant digits bring a double back to the same bits, so a compared or stored
    // value does not shift on its way through the journal.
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
  // Skips the space between the "t" and the length.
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
  // The last word of a whole journal: ReadJournal rejects one that lacks it.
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
  // The stream is tested on each pass, so a damaged journal ends the loop at the first failed read
  // instead of running through the count it gave.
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

// The number of rows a mark changes is not looked at. If the batch had already committed and only
// its journal was left, a DELETE finds no row the second time, and that counts as done.
void SetMarks(const JournaledBatch& batch, const std::string& runLogPath) {
  std::unique_ptr<Database> database;
  if (!JetOpenDB(database, batch.database, runLogPath)) {
    throw Error(kOdbcConnectFailed, batch.database);
  }
  database->BeginTrans();
  try {
    for (const JournaledMark& mark : batch.marks) {
      PreparedStatement(*database, mark.sql).Run(mark.values);
    }
    database->CommitTrans();
  } catch (...) {
    // None of the marks may stand when this fails, because Settle then cuts their lines from the
    // script.
    database->Rollback();
    throw;
  }
}

// 0, or the error that left lines of the batch in the script. The cut is
// durable before the journal goes.
int CutBack(const JournaledBatch& batch) {
  // A script that ends at or before the start of the batch holds none of its lines. With start
  // 1200, a length of 1500 is cut to 1200 and a length of 1200 is left alone.
  if (FileSize(batch.script) <= batch.start) return 0;
  int fd = -1;
  if (const int error = OpenForUpdate(batch.script, fd)) return error;
  int error = TruncateFile(fd, batch.start);
  if (!error) error = SyncFile(fd);
  CloseFile(fd);
  return error;
}

std::string FolderOf(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).parent_path());
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Sets the marks when the script holds every line of the batch, otherwise
// cuts the lines back out; false when neither could be done.
bool Settle(const JournaledBatch& batch, const std::string& runLogPath) {
  const std::string name = NameOf(batch.script);
  try {
    // kLinesUnfinished needs its own test: it is -1, and no length is below that, so the batch
    // would pass for complete. With end 1500, a script of 1400 bytes is cut back and one of 1500
    // gets its marks.
    if (batch.end == kLinesUnfinished || FileSize(batch.script) < batch.end) {
      // Caught just below, so missing lines and marks that could not be set both lead to the cut.
      throw Error(0, "lines missing");
    }
    SetMarks(batch, runLogPath);
    MsgFile("MakeSQL ... 끊긴 배치 표시 ... " + name, runLogPath);
    return true;
  } catch (const std::exception&) {
  }
  if (const int error = CutBack(batch)) {
    MsgFile("MakeSQL ... 끊긴 배치 정리 실패 ... " + name + " (" + std::strerror(error) + ")",
            runLogPath);
    return false;
  }
  MsgFile("MakeSQL ... 끊긴 배치 제외 ... " + name, runLogPath);
  return true;
}

}  // namespace

void JournalBatch(const std::string& journalPath, const JournaledBatch& batch) {
  int error = ReplaceFileAtomically(journalPath, Serialized(batch));
  // Syncing the folder makes the replaced directory entry itself durable.
  if (!error) error = SyncFolder(FolderOf(journalPath));
  if (error) throw Error(error, std::strerror(error));
}

void ClearBatchJournal(const std::string& journalPath) {
  if (RemoveFile(journalPath) == 0) SyncFolder(FolderOf(journalPath));
}

bool FinishJournaledBatch(const std::string& journalPath, const std::string& runLogPath) {
  std::error_code missing;
  if (!std::filesystem::exists(PathFromUtf8(journalPath), missing)) return true;
  const std::optional<JournaledBatch> batch = ReadJournal(journalPath);
  if (!batch) {
    // Written whole or not at all: only outside damage leaves one unreadable.
    MsgFile("MakeSQL ... 배치 기록 손상, 삭제 ... " + journalPath, runLogPath);
  } else if (!Settle(*batch, runLogPath)) {
    // MakeScript stops on this before any exporter runs, since a new batch would replace the
    // journal still needed here.
    return false;
  }
  // Only after the marks committed or the cut was synced: a run that stops before this line finds
  // the journal again and can settle it a second time.
  ClearBatchJournal(journalPath);
  return true;
}

// Also empty when the journal cannot be read whole.
std::string JournaledScript(const std::string& journalPath) {
  const std::optional<JournaledBatch> batch = ReadJournal(journalPath);
  return batch ? batch->script : "";
}

}  // namespace ferrix
