/*
 * Pins down how IniAccessor reads and writes a CP949 settings file. The fixture keeps one
 * config.ini in a temporary folder; tests fill it directly or through the accessor, then compare
 * the value read back or the raw file. Hangul on disk is spelled out in bytes, so an encoding
 * error made alike in writing and reading still shows. TrimNull is tested apart, as it needs no
 * file.
 */
#include "app/ini_accessor.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/log.h"
#include "support/temp_folder.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::WriteFile;

// CP949 bytes of the Hangul texts used below.
const std::string kSectionOwner = "[\xB0\xE6\xBF\xB5\xC0\xDA]";                  // [경영자]
const std::string kTradeNameLine = "\xBB\xF3\xC8\xA3=\xC7\xD1\xBD\xC4\xB4\xE7";  // 상호=한식당

class IniTest : public ::testing::Test {
 protected:
  // The default is a text no test file contains, so a missing key can be told from a key with an
  // empty value.
  std::string Read(const std::string& section, const std::string& key) const {
    return ini_.ReadValue(section, key, Value("<default>")).Text();
  }

  // Writes value and expects the file to become exactly `after`.
  void ExpectWrite(const std::string& before, const std::string& section, const std::string& key,
                   const Value& value, const std::string& after) {
    WriteFile(path_, before);
    ini_.WriteValue(section, key, value);
    EXPECT_EQ(ReadFile(path_), after) << "[" << section << "] " << key;
  }

  // Members are initialized in the order of declaration: path_ needs folder_, and ini_ needs
  // path_, so the order must stay.
  test::TempFolder folder_;
  std::string path_ = folder_ / "config.ini";
  IniAccessor ini_{path_};
};

TEST_F(IniTest, HangulRoundTripsThroughACp949File) {
  ini_.WriteValue("경영자", "상호", Value("한식당"));
  ini_.WriteValue("경영자", "대표자", Value("홍길동"));
  ini_.WriteValue("Upload", "UploadType", Value(1));

  EXPECT_EQ(ReadFile(path_), kSectionOwner + "\r\n" + kTradeNameLine +
                                 "\r\n\xB4\xEB\xC7\xA5\xC0\xDA=\xC8\xAB\xB1\xE6\xB5\xBF\r\n"
                                 "[Upload]\r\nUploadType=1\r\n");
  EXPECT_EQ(ini_.ReadValue("경영자", "상호", Value("")), Value("한식당"));
  // The file holds text only: the number 1 written above comes back as the text "1".
  EXPECT_EQ(ini_.ReadValue("Upload", "UploadType", Value(0)), Value("1"));
}

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(ini_.ReadValue("경영자", "상호", Value(false)), Value(false));
  EXPECT_FALSE(std::filesystem::exists(path_)) << "reading creates no file";

  WriteFile(path_, "[Upload]\r\nUploadType=1\r\n");
  EXPECT_EQ(ini_.ReadValue("NewType", "UploadType", Value(0)), Value(0));
  EXPECT_EQ(ini_.ReadValue("Upload", "Other", Value("")), Value(""));

  // A path that names a folder reads like a missing file: the default comes back and nothing is
  // raised.
  const IniAccessor inFolder(folder_.path());
  EXPECT_EQ(inFolder.ReadValue("Upload", "UploadType", Value(7)), Value(7));
}

TEST_F(IniTest, ReadsEntriesTheWayWindowsDoes) {
  // Each line stands for one reading rule: blanks around keys, values and section names go, one
  // pair of quotes goes but keeps the blanks inside, and a single quote stays. Of two equal keys
  // the first wins, so UploadType is 2 despite the later UPLOADTYPE.
  WriteFile(path_,
            "orphan=before any section\r\n"
            "[Upload]\r\n"
            "  UploadType  =  2  \r\n"
            "; Quoted=commented out\r\n"
            "this line is malformed\r\n"
            "Quoted=\" keeps blanks \"\r\n"
            "Half=\"open\r\n"
            "Empty=\r\n"
            "UPLOADTYPE=second copy\r\n"
            "Broken=\xFF\xFE\r\n"
            "[ Other ]\r\n"
            "Quoted=other section\r\n" +
                kSectionOwner + "\r\n" + kTradeNameLine + "\r\n");

  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"upload", "uploadtype", "2"},        {"UPLOAD", "Quoted", " keeps blanks "},
      {"Upload", "Half", "\"open"},         {"Upload", "Empty", ""},
      {"Upload", "orphan", "<default>"},    {"Upload", "this line is malformed", "<default>"},
      {"Other", "quoted", "other section"}, {"경영자", "상호", "한식당"},
      {"Upload", "; Quoted", "<default>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.section, c.key), c.expected) << c.key;
  EXPECT_FALSE(Read("Upload", "Broken").empty()) << "invalid CP949 bytes still give a text";
}

TEST_F(IniTest, WritingChangesOneLineAndKeepsEveryOtherByte) {
  // The invalid bytes and the garbage line would change if the file were decoded and encoded again
  // as a whole, so they show that untouched lines are kept as bytes.
  const std::string head =
      "; settings \xFF\xFE\r\n"
      "[UPLOAD]\r\n"
      "garbage line\r\n"
      "UploadMaking=2024-01-05 13:45:02\r\n";
  const std::string tail =
      "\r\n"
      "; the shop\r\n" +
      kSectionOwner + "\r\n" + kTradeNameLine + "\r\n";

  // The replaced line takes the caller's spelling of the key, while the section header keeps its
  // own.
  ExpectWrite(
      head + "Other=1\r\n" + tail, "upload", "uploadmaking", Value(""),
      "; settings \xFF\xFE\r\n[UPLOAD]\r\ngarbage line\r\nuploadmaking=\r\nOther=1\r\n" + tail);
  // A new key goes after the last entry of its section, before the blank line and the comment that
  // follow.
  ExpectWrite(head + tail, "Upload", "Added", Value(3), head + "Added=3\r\n" + tail);
  ExpectWrite(head + tail, "NewType", "ApplyDCinRO", Value(true),
              head + tail + "[NewType]\r\nApplyDCinRO=True\r\n");
  // Without entries in the section, the new line goes directly below the header, ahead of the
  // comment.
  ExpectWrite("[A]\r\n; no entries yet\r\n[B]\r\n", "A", "k", Value("v"),
              "[A]\r\nk=v\r\n; no entries yet\r\n[B]\r\n");
}

TEST_F(IniTest, KeepsTheFilesLineEnds) {
  ExpectWrite("[A]\nk=1\n", "A", "k", Value(2), "[A]\nk=2\n");
  // A last line without an end gets one first, or the new section would run on from "k=1". The
  // file's own line end is used; an empty file gets CRLF.
  ExpectWrite("[A]\nk=1", "B", "k", Value(2), "[A]\nk=1\n[B]\nk=2\n");
  ExpectWrite("[A]\r\nk=1", "A", "j", Value(2), "[A]\r\nk=1\r\nj=2\r\n");
  ExpectWrite("", "A", "k", Value(1), "[A]\r\nk=1\r\n");
}

TEST_F(IniTest, ValuesComeBackAsWritten) {
  // Reading strips outer blanks and a pair of quotes, so the first two values survive only if
  // writing protects them.
  for (const std::string value : {"  padded ", "\"quoted\"", "a=b; c", ""}) {
    ini_.WriteValue("A", "k", Value(value));
    EXPECT_EQ(Read("A", "k"), value);
  }
}

TEST_F(IniTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
  WriteFile(path_, "[FTP]\r\nUser=shop\r\n");
  // The mode is set explicitly so that a replacement file created with default permissions would
  // probably show.
  chmod(path_.c_str(), 0640);

  ini_.WriteValue("FTP", "User", Value("other"));

  struct stat status {};
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  // The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

TEST_F(IniTest, AFileThatCannotBeWrittenRaises) {
  IniAccessor inMissingFolder(folder_ / "missing/config.ini");
  EXPECT_THROW(inMissingFolder.WriteValue("A", "k", Value(1)), Error);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));

  IniAccessor aFolder(folder_.path());
  EXPECT_THROW(aFolder.WriteValue("A", "k", Value(1)), Error);
}

// Written as given, the first value would add a section line "[B]" to the file. Section, key and
// value are each refused, and the file must stay as it was.
TEST_F(IniTest, ALineBreakCannotSlipIntoTheFile) {
  const std::string before = "[A]\r\nk=1\r\n";
  WriteFile(path_, before);
  EXPECT_THROW(ini_.WriteValue("A", "k", Value("2\r\n[B]")), Error);
  EXPECT_THROW(ini_.WriteValue("A", "k\nj", Value(2)), Error);
  EXPECT_THROW(ini_.WriteValue("A]\r\n[B", "k", Value(2)), Error);
  EXPECT_EQ(ReadFile(path_), before);
}

TEST(IniTrimNull, CutsAtTheFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the nulls in the string; a plain literal would already end at the first one
  // and test nothing.
  EXPECT_EQ(IniAccessor::TrimNull("gzip.exe\0\0\0"s), "gzip.exe");
  EXPECT_EQ(IniAccessor::TrimNull("a\0b\0"s), "a");
  EXPECT_EQ(IniAccessor::TrimNull("\0gzip"s), "");
  EXPECT_EQ(IniAccessor::TrimNull("plain"), "plain");
}

}  // namespace
}  // namespace ferrix
