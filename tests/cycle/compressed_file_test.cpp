// A compressed script is sent only when its compressor finished it: the gzip
// check in-process, and whole runs of ferrix with a damaged or unfinished
// compressed file in the work folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/compressed_file.h"
#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const char kScript[] = "Insert Into A (1);\r\n# END #\r\n";

TEST(IsWholeGzipTest, OnlyWholeGzipDataPasses) {
  const std::string whole = GzipBytes(std::string(20000, 'a') + kScript);
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"whole", whole, true},
      {"two members", whole + GzipBytes(kScript), true},
      {"empty (a power cut before the data reached the disk)", "", false},
      {"without its last byte", whole.substr(0, whole.size() - 1), false},
      {"cut at half", whole.substr(0, whole.size() / 2), false},
      {"header only", whole.substr(0, 10), false},
      {"a byte changed", whole.substr(0, 20) + char(whole[20] ^ 1) + whole.substr(21), false},
      {"no gzip data", kScript, false},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    WriteFile(folder / "f.gz", c.bytes);
    EXPECT_EQ(IsWholeGzip(folder / "f.gz"), c.whole) << c.name;
  }
  EXPECT_FALSE(IsWholeGzip(folder / "missing.gz"));
}

class CompressedFileRun : public ServedShop {
 protected:
  CompressedFileRun() : ServedShop("--empty") {}
};

// A power cut after compression left a short .gz and no script: it is set
// aside with a run-log line, beside an earlier one of the same name, and the
// later file is still sent.
TEST_F(CompressedFileRun, DamagedFileIsSetAsideAndTheNextOneSent) {
  const std::string whole = GzipBytes(kScript);
  WriteFile(Work(".20240105_093000_a.txt.gz.damaged"), "set aside before");
  WriteFile(Work("20240105_093000_a.txt.gz.damaged"), "set aside before");
  WriteFile(Work("20240105_093000_a.txt.gz"), whole.substr(0, whole.size() - 4));
  WriteFile(Work("20240105_093100_b.txt.gz"), whole);

  const RunResult run = folder_.Run(folder_.Ferrix(), {});

  EXPECT_THAT(NamesIn(folder_ / "AutoLoadData"),
              ElementsAre(".20240105_093000_a.txt.gz.damaged", "20240105_093000_a.txt.gz.2.damaged",
                          "20240105_093000_a.txt.gz.damaged"));
  EXPECT_EQ(ReadFile(Work("20240105_093000_a.txt.gz.damaged")), "set aside before");
  const auto sent = NamesIn(serverRoot_ / "FX_s1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], StartsWith("20240105_093100_"));
  EXPECT_EQ(ReadFile(serverRoot_ / ("FX_s1/" + sent[0])), whole);
  EXPECT_THAT(folder_.RunLogTexts(),
              Contains("SQL 압축 손상 ... 20240105_093000_a.txt.gz → "
                       "20240105_093000_a.txt.gz.2.damaged"));
  EXPECT_THAT(folder_.RunLogTexts(), Contains(EndsWith("| sent 1 | waiting 0 | set aside 2")));
  // Its rows are marked and reach the head office only by a resend: every run
  // raises the alarm until someone has dealt with it. A later run leaves it alone.
  EXPECT_EQ(run.status, kExitErrorsReported) << run.err;
  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitErrorsReported);
  EXPECT_EQ(NamesIn(folder_ / "AutoLoadData").size(), 3u);
}

// A compressor that stopped before its end left the script beside a partial
// .gz: nothing is sent, and both wait for the next run's compressor.
TEST_F(CompressedFileRun, FileWhoseScriptIsStillThereIsNotSent) {
  const std::string script = Work("20240105_093000_a.txt");
  WriteFile(script, ToAnsi(kScript));
  fs::remove(folder_ / "gzip.exe");
  // The start of a gzip header; the script stays, as when gzip is cut short.
  InstallScript(folder_ / "gzip.exe", "#!/bin/sh\nprintf '\\037\\213\\010' > \"$3.gz\"\n");

  folder_.Run(folder_.Ferrix(), {});

  EXPECT_THAT(NamesIn(folder_ / "AutoLoadData"),
              ElementsAre("20240105_093000_a.txt", "20240105_093000_a.txt.gz"));
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_s1"), IsEmpty());
  EXPECT_THAT(folder_.RunLogTexts(), Contains("SQL 압축 미완료 ... 20240105_093000_a.txt.gz"));
  EXPECT_THAT(folder_.RunLogTexts(), Not(Contains(StartsWith("UploadFileINet - Start"))));
}

}  // namespace
}  // namespace ferrix::test
