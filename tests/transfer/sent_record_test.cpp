#include "transfer/sent_record.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sysutil/error.h"

namespace ferrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SentRecordTest : public ::testing::Test {
 protected:
  SentRecordTest() { std::filesystem::create_directory(work_); }

  TempFolder program_;
  const std::string path_ = program_ / "SentFiles.dat";
  const std::string work_ = program_ / "AutoLoadData";
};

// A gzip trailer: CRC-32, then the uncompressed size, both little-endian.
TEST_F(SentRecordTest, FingerprintIsTheSizeAndTheCrcOfTheGzipTrailer) {
  WriteFile(work_ + "/a.gz", std::string("\x1f\x8b head \x4d\x3c\x2b\x1a\x05\0\0\0", 16));
  WriteFile(work_ + "/short.gz", "abc");

  EXPECT_EQ(FingerprintOf(work_ + "/a.gz"), (FileFingerprint{16, 0x1a2b3c4d}));
  EXPECT_EQ(FingerprintOf(work_ + "/short.gz"), (FileFingerprint{3, 0}));
  EXPECT_EQ(FingerprintOf(work_ + "/missing.gz"), std::nullopt);
}

// Only the entries of files that still wait in the work folder are read back.
TEST_F(SentRecordTest, WhatIsSavedIsReadBackForTheFilesThatStillWait) {
  const SentFile waiting{
      "20240105_093000_가게.txt.gz", {3000, 0xfedcba98}, "20240105_093000_-12.gz", false};
  const SentFile confirmed{"menu photo.gz", {7, 1}, "menu photo_5_2.gz", true};
  const SentFile gone{"20240104_093000.gz", {9, 2}, "20240104_093000_1.gz", true};
  WriteFile(work_ + "/" + waiting.name, "x");
  WriteFile(work_ + "/" + confirmed.name, "x");
  SentRecord record(path_);
  record.Put(gone);
  record.Put(waiting);
  record.Put({waiting.name, {1, 1}, "replaced", true});
  record.Put(waiting);
  record.Put(confirmed);
  record.Save();

  EXPECT_EQ(ReadFile(path_),
            "SentFiles 1\n"
            "confirmed\t9\t00000002\t20240104_093000_1.gz\t20240104_093000.gz\n"
            "sending\t3000\tfedcba98\t20240105_093000_-12.gz\t20240105_093000_가게.txt.gz\n"
            "confirmed\t7\t00000001\tmenu photo_5_2.gz\tmenu photo.gz\n"
            "end\n");
  const SentRecord read = SentRecord::Read(path_, work_);
  EXPECT_THAT(read.files(), ElementsAre(waiting, confirmed));
  EXPECT_EQ(*read.Find(confirmed.name), confirmed);
  EXPECT_EQ(read.Find(gone.name), nullptr);

  SentRecord dropped = read;
  dropped.Drop(waiting.name);
  dropped.Save();
  EXPECT_THAT(SentRecord::Read(path_, work_).files(), ElementsAre(confirmed));
}

TEST_F(SentRecordTest, MissingRecordIsEmpty) {
  EXPECT_THAT(SentRecord::Read(path_, work_).files(), IsEmpty());
}

// A record cut short or changed by hand could leave out a file that was
// sent: it is refused whole, never read in part.
TEST_F(SentRecordTest, DamagedRecordIsRefused) {
  WriteFile(work_ + "/a.gz", "x");
  const std::string entry = "confirmed\t3\t0000000a\ta_1.gz\ta.gz\n";
  for (const std::string& text : std::vector<std::string>{
           "",
           "SentFiles 2\n" + entry + "end\n",
           "SentFiles 1\n" + entry,                    // no end line
           "SentFiles 1\n" + entry + "end",            // cut in the end line
           "SentFiles 1\n" + entry + "end\n" + entry,  // after the end line
           "SentFiles 1\nsent\t3\t0000000a\ta_1.gz\ta.gz\nend\n",
           "SentFiles 1\nconfirmed\t-3\t0000000a\ta_1.gz\ta.gz\nend\n",
           "SentFiles 1\nconfirmed\t3\t000000a\ta_1.gz\ta.gz\nend\n",
           "SentFiles 1\nconfirmed\t3\t0000000g\ta_1.gz\ta.gz\nend\n",
           "SentFiles 1\nconfirmed\t3\t0000000a\t\ta.gz\nend\n",
           "SentFiles 1\nconfirmed\t3\t0000000a\ta_1.gz\ta.gz\textra\nend\n",
       }) {
    WriteFile(path_, text);
    try {
      SentRecord::Read(path_, work_);
      ADD_FAILURE() << "read: " << text;
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(path_ + ": damaged")) << text;
    }
  }
}

TEST_F(SentRecordTest, RecordThatCannotBeWrittenRaises) {
  SentRecord inMissingFolder(program_ / "missing/SentFiles.dat");
  EXPECT_THROW(inMissingFolder.Save(), Error);

  SentRecord record(path_);
  record.Put({"a\nb.gz", {1, 1}, "a_1.gz", false});
  EXPECT_THROW(record.Save(), Error);
  EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
}  // namespace ferrix::test
