/*
 * Checks the exact bytes that the log writers append, the file they choose and the message box
 * they raise when they cannot write. The fixture supplies a fresh folder, a clock fixed at
 * 09:05:03.007 on 5 January 2024 and a list of caught boxes, so stamps and file names are known
 * beforehand. It starts at debug level 0; tests that expect debug lines raise the level to 4
 * first. An empty path sends a text to the dated default file.
 */
#include "log/log.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_fixture.h"
#include "support/temp_folder.h"
#include "sysutil/clock.h"
#include "sysutil/program_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

using test::LogTest;
using test::ReadFile;

TEST_F(LogTest, WritesHangulAsCp949WithCrLf) {
  const std::string path = folder_ / "script.txt";

  EXPECT_TRUE(WriteText("Insert Into 가나", path));
  EXPECT_TRUE(WriteText("", path));
  EXPECT_TRUE(WriteText("a\r\nb", path));

  // The two Hangul characters take two bytes each. The CR LF inside the third text is kept as it
  // is, and one more is added after each text, even the empty one.
  EXPECT_EQ(ReadFile(path), "Insert Into \xB0\xA1\xB3\xAA\r\n\r\na\r\nb\r\n");
}

struct StampCase {
  const char* name;
  // MsgDebug takes no path, so its entry ignores the second argument.
  std::function<void(const std::string& text, const std::string& path)> write;
  const char* line;
};

TEST_F(LogTest, StampsEachWriterItsOwnWay) {
  // Needed for MsgDebug alone; the other two also write at level 0.
  ConfigureDebugLog(folder_.path(), 4);
  const std::vector<StampCase> cases = {
      {"MsgFile", [](auto& t, auto& p) { MsgFile(t, p); }, "09:05:03 abc\r\n"},
      {"MsgFileMS", [](auto& t, auto& p) { MsgFileMS(t, p); }, "[09:05:03.007] abc\r\n"},
      {"MsgDebug", [](auto& t, auto&) { MsgDebug(t); }, "[09:05:03.007]abc\r\n"},
  };
  for (const auto& c : cases) {
    // Each writer appends to the same file, so it is removed to leave one line per case. In the
    // first round there is nothing to remove, which is no error.
    std::filesystem::remove(folder_ / "240105.log");
    c.write("abc", "");
    EXPECT_EQ(DefaultLog(), c.line) << c.name;
  }
}

TEST_F(LogTest, EmptyTextsStillGetTheirStamp) {
  const std::string path = folder_ / "run.log";
  MsgFile("", path);
  MsgFileMS("", path);
  EXPECT_EQ(ReadFile(path), "09:05:03 \r\n[09:05:03.007] \r\n");
}

TEST_F(LogTest, DefaultLogFollowsTheDateOfEachCall) {
  // The fixture's clock reads now_ at each call, so assigning it moves the time for the calls that
  // follow.
  now_ = {2024, 12, 31, 23, 59, 59, 999};
  EXPECT_TRUE(MsgFileMS("before", ""));
  now_ = {2025, 1, 1, 0, 0, 0, 5};
  EXPECT_TRUE(MsgFileMS("after", ""));
  EXPECT_TRUE(WriteText("again", ""));

  EXPECT_EQ(ReadFile(folder_ / "241231.log"), "[23:59:59.999] before\r\n");
  EXPECT_EQ(ReadFile(folder_ / "250101.log"), "[00:00:00.005] after\r\nagain\r\n");
}

TEST_F(LogTest, AppendsToAnExistingFile) {
  const std::string path = folder_ / "run.log";
  test::WriteFile(path, "old\r\n");
  MsgFile("new", path);
  EXPECT_EQ(ReadFile(path), "old\r\n09:05:03 new\r\n");
}

TEST_F(LogTest, DebugLinesNeedDebugLevelFour) {
  MsgDebug("quiet");
  ReportStandard("lib_Process", "IsProcessExist", "(sExeName:=gzip.exe)", {3, 5, "x"});
  // An empty folder shows that not even an empty file was created.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(LogTest, ReportTextsOfTheStandardAndFormFamilies) {
  ConfigureDebugLog(folder_.path(), 4);
  // The three values are the line, the error number and the text: 12 and 53 come out as
  // [Erl:=12](Eno:=53). Empty arguments, as in the next call, add nothing after the method name.
  ReportStandard("frmFerrix", "UploadFileINet", "(aFileName:=a.gz)", {12, 53, "파일 없음"});
  ReportStandard("frmFerrix", "Form_Load", "", {4, 5, "bad call"});
  ReportForm({2, 9, "no region"});

  EXPECT_EQ(DefaultLog(),
            "[09:05:03.007]E)frmFerrix->UploadFileINet(aFileName:=a.gz)[Erl:=12](Eno:=53)" +
                ToAnsi("파일 없음") +
                "\r\n"
                "[09:05:03.007]E)frmFerrix->Form_Load[Erl:=4](Eno:=5)bad call\r\n"
                "[09:05:03.007]e)lib_Form->FormRound[Erl:=2](Eno:=9)no region\r\n");
}

TEST_F(LogTest, AMissingFolderGivesTheWritersBoxAndNoFolder) {
  const std::string missing = folder_ / "missing";
  const std::string path = missing + "/x.log";
  EXPECT_FALSE(WriteText("a", path));
  EXPECT_FALSE(MsgFile("a", path));
  EXPECT_FALSE(MsgFileMS("a", path));
  // MsgDebug has no path of its own, so the missing folder must reach it through the
  // configuration.
  ConfigureDebugLog(missing, 4);
  MsgDebug("a");

  // In the order of the calls above, so that boxes_[i] belongs to writers[i].
  const std::vector<std::string> writers = {"WriteText", "MsgFile", "MsgFileMS", "MsgDebug"};
  ASSERT_EQ(boxes_.size(), writers.size());
  EXPECT_EQ(titles_, std::vector<std::string>(writers.size(), "Ferrix"));
  for (size_t i = 0; i < writers.size(); ++i) {
    // Searching backwards from position 0 can match only there, which makes this a test of the
    // prefix.
    EXPECT_EQ(boxes_[i].rfind("e)" + writers[i] + "[0](", 0), 0u) << boxes_[i];
    EXPECT_NE(boxes_[i].find("\r\n이 메시지는 시스템에"), std::string::npos) << boxes_[i];
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(LogTest, WithoutAProgramFolderTheDefaultLogLiesBesideTheExecutable) {
  // Only the path is asked for, so nothing is written beside the executable.
  ConfigureDebugLog("", 0);
  EXPECT_EQ(DefaultLogPath(), ExecutableFolder() + "/240105.log");
}

}  // namespace
}  // namespace ferrix
