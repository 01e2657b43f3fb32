// Settings files that an editor saved as UTF-8 instead of CP949: read as
// UTF-8, with or without the byte-order mark, and written back in their own
// encoding.
#include <string>

#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "support/temp_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
// The section mixes ASCII and Hangul names on purpose: the ASCII key is found under any encoding,
// the Hangul one only when the file was decoded rightly.
const std::string kOwnerSection = "[경영자]\r\nSvrDbName=shop01\r\n상호=한식당\r\n";

class IniEncoding : public testing::Test {
 protected:
  // The default is a text that no test writes, so a lookup that misses its key cannot pass for an
  // expected value.
  std::string Read(const std::string& section, const std::string& key) const {
    return ini_.ReadValue(section, key, Value("<default>")).Text();
  }

  // The order of these three matters: members are initialised as declared, path_ is built from
  // folder_ and ini_ from path_.
  TempFolder folder_;
  std::string path_ = folder_ / "config.ini";
  IniAccessor ini_{path_};
};

TEST_F(IniEncoding, Utf8FileIsReadWithOrWithoutByteOrderMark) {
  for (const std::string& mark : {std::string(), kBom}) {
    WriteFile(path_, mark + kOwnerSection);
    // The size printed on a failure tells the two rounds apart: 0 without the mark, 3 with it.
    EXPECT_EQ(Read("경영자", "SvrDbName"), "shop01") << mark.size();
    EXPECT_EQ(Read("경영자", "상호"), "한식당") << mark.size();
  }
}

TEST_F(IniEncoding, WritingKeepsTheEncodingOfTheFile) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // once 대표자=홍길동 is added
  };
  const std::string added = "대표자=홍길동\r\n";
  // A new key goes to the end of its section, and a missing section is added at the end of the
  // file. ASCII bytes alone read the same in both encodings, so there the mark decides how the
  // added Hangul is written.
  const Case cases[] = {
      {"UTF-8", kOwnerSection, kOwnerSection + added},
      {"UTF-8 with mark", kBom + kOwnerSection, kBom + kOwnerSection + added},
      {"CP949", ToAnsi(kOwnerSection), ToAnsi(kOwnerSection + added)},
      {"plain ASCII is CP949", "[Upload]\r\nUploadType=0\r\n",
       "[Upload]\r\nUploadType=0\r\n" + ToAnsi("[경영자]\r\n" + added)},
      {"mark and ASCII is UTF-8", kBom + "[Upload]\r\n", kBom + "[Upload]\r\n[경영자]\r\n" + added},
  };
  for (const Case& c : cases) {
    WriteFile(path_, c.before);
    ini_.WriteValue("경영자", "대표자", Value("홍길동"));
    // The whole file is compared, so a lost mark, a changed line end or a touched older line fails
    // too.
    EXPECT_EQ(ReadFile(path_), c.after) << c.name;
    EXPECT_EQ(Read("경영자", "대표자"), "홍길동") << c.name;
  }
}

// Only well-formed UTF-8 is taken for UTF-8; anything else is CP949.
TEST_F(IniEncoding, FileThatIsNotWellFormedUtf8IsCp949) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"two-byte character", "\xC3\xA9", true},
      {"four-byte character", "\xF0\x9F\x8D\x9C", true},
      {"overlong form", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
      {"CP949 Hangul", ToAnsi("한식당"), false},
  };
  for (const Case& c : cases) {
    WriteFile(path_, "[Memo]\r\nNote=" + c.bytes + "\r\n");
    // Text is UTF-8 inside the program: well-formed bytes must come back unchanged, others as
    // FromAnsi converts them.
    EXPECT_EQ(Read("Memo", "Note"), c.utf8 ? c.bytes : FromAnsi(c.bytes)) << c.name;
  }
}

}  // namespace
}  // namespace ferrix::test
