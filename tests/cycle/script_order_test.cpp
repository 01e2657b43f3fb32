// The head office applies the scripts in the order they were made: whole runs
// of the real ferrix where the wall clock is behind a waiting script, where an
// older script cannot be compressed, and where the last run left a batch of
// marks in the journal and the first step that can fail does.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "export/mark_journal.h"
#include "support/sqlite_file.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const char kScript[] = "Insert Into A (1);\r\n# END #\r\n";

class ScriptOrder : public ServedShop {
 protected:
  ScriptOrder() : ServedShop("--trade-name 가게 --days 1 --sales-per-day 3") {}

  // The files the FTP control announced, in the order it sent them.
  std::vector<std::string> SentInOrder() const {
    std::vector<std::string> sent;
    const std::string start = "UploadFileINet - Start ... ";
    for (const std::string& line : folder_.RunLogTexts()) {
      if (line.starts_with(start)) {
        sent.push_back(line.substr(start.size(), line.find(" → ") - start.size()));
      }
    }
    return sent;
  }
  std::string PendingSales() const {
    return SqliteFile(folder_ / "data.mdb")
        .Rows("SELECT group_concat(S_ID) FROM Selling WHERE ifnull(c_upload, 0) = 0")[0];
  }
};

// A script made before the clock was set back still waits: the new script is
// named after it, so it is sent, and applied, after it; the next run goes on
// from there although nothing waits any more.
TEST_F(ScriptOrder, ClockSetBackNamesTheNewScriptAfterEveryEarlierOne) {
  WriteFile(Work("20991231_235959_가게.txt.gz"), GzipBytes(kScript));

  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitDone);

  EXPECT_THAT(folder_.RunLogTexts(),
              Contains("Ferrix.exe ... 시계가 마지막 스탬프보다 늦음 ... 마지막 20991231_235959, "
                       "이번 21000101_000000"));
  EXPECT_THAT(SentInOrder(), ElementsAre("20991231_235959_가게.txt.gz",
                                         "21000101_000000_가게.txt.gz"));
  SqliteFile(folder_ / "data.mdb").Execute("UPDATE Selling SET c_upload = 0 WHERE S_ID = 1");

  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitDone);

  EXPECT_THAT(SentInOrder(), Contains("21000101_000001_가게.txt.gz"));
  EXPECT_THAT(NamesIn(folder_ / "AutoLoadData"), IsEmpty());
}

// An older script that the compressor fails on holds back the later files,
// which would otherwise reach the head office before it.
TEST_F(ScriptOrder, ScriptThatCannotBeCompressedHoldsBackTheLaterFiles) {
  fs::remove(folder_ / "gzip.exe");
  InstallScript(folder_ / "gzip.exe", "#!/bin/sh\nexit 1\n");
  WriteFile(Work("20240105_093000_a.txt"), ToAnsi(kScript));
  WriteFile(Work("20240105_093100_b.txt.gz"), GzipBytes(kScript));

  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitFilesWaiting);

  const std::vector<std::string> log = folder_.RunLogTexts();
  EXPECT_THAT(log, Contains("SQL 압축 실패 ... 20240105_093000_a.txt (exit status 1)"));
  EXPECT_THAT(log, Contains("SQL 압축 미완료 ... 20240105_093000_a.txt"));
  EXPECT_THAT(SentInOrder(), IsEmpty());
  EXPECT_THAT(NamesIn(folder_ / "AutoLoadData"), Contains("20240105_093100_b.txt.gz"));
}

// A compressor that the process list does not show under its name (wine
// lists a process just started under another name for a while) is still
// waited for, as the run's own child: its script goes in this run.
TEST_F(ScriptOrder, OwnCompressorIsWaitedForUntilItEnds) {
  fs::remove(folder_ / "gzip.exe");
  InstallScript(folder_ / "gzip.exe",
                "#!/bin/sh\nexec /bin/sh -c 'sleep 2; exec gzip \"$@\"' sh \"$@\"\n");

  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitDone);

  EXPECT_EQ(SentInOrder().size(), 1u);
  EXPECT_THAT(NamesIn(folder_ / "AutoLoadData"), IsEmpty());
}

// The last run was cut short between the sync of a batch and its marks, and
// this run's first step that can fail (the generation marker) does: the
// batch is settled before anything else, so its script goes out with its
// rows marked, and they are not sent again.
TEST_F(ScriptOrder, JournalIsSettledBeforeTheFirstStepThatCanFail) {
  const std::string script = Work("20240105_093000_가게.txt");
  const std::string line = "Insert Into SellingTB (SL_ID) Values (1);\r\n";
  WriteFile(script, line);
  const int64_t rowid =
      SqliteFile(folder_ / "data.mdb").Number("SELECT rowid FROM Selling WHERE S_ID = 1");
  JournalBatch(folder_ / "MarkJournal.dat",
               {folder_ / "data.mdb", script, 0, static_cast<int64_t>(line.size()),
                {{"UPDATE \"Selling\" SET \"c_upload\" = ?, \"cc_upload\" = ? WHERE rowid = ?",
                  {Value(-1), Value(0), Value(rowid)}}}});
  fs::create_directory(folder_ / "MJob.ini");  // the marker cannot be written

  folder_.Run(folder_.Ferrix(), {});

  const std::vector<std::string> log = folder_.RunLogTexts();
  const auto settled =
      std::ranges::find(log, "MakeSQL ... 끊긴 배치 표시 ... 20240105_093000_가게.txt");
  ASSERT_NE(settled, log.end());
  EXPECT_LT(settled, std::ranges::find(log, "SQL 압축 ... gzip.exe"));
  EXPECT_FALSE(fs::exists(folder_ / "MarkJournal.dat"));
  EXPECT_EQ(PendingSales(), "2,3");
  EXPECT_THAT(SentInOrder(), Contains("20240105_093000_가게.txt.gz"));
}

}  // namespace
}  // namespace ferrix::test
