/*
 * Runs IsUploadFile over a table of names: eight digits, an underscore and six digits must open
 * the name, and .txt or .gz, in either case, must end it.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/work_folder.h"

namespace ferrix {
namespace {

struct NameCase {
  std::string name;
  bool upload;
};

TEST(IsUploadFile, TellsUploadScriptsAndTheirCompressedFormsFromOtherFiles) {
  // 20240105_0930001.gz passes because the 15 characters of the stamp, one more and .gz make 19.
  const NameCase cases[] = {
      {"20240105_093000.txt", true},  // exactly 19 characters
      {"20240105_093000_가게.txt", true}, {"20240105_093000_x.TXT", true},
      {"20240105_093000_x.Gz", true},     {"20240105_0930001.gz", true},
      {"20240105_093000.gz", false},  // 18 characters
      {"20240105_09300.txt", false},      {"2024a105_093000.txt", false},
      {"20240105-093000.txt", false},     {"20240105_09300x.txt", false},
      {"x0240105_093000.txt", false},     {"20240105_093000.txt.bak", false},
      {"20240105_093000_x.tar", false},   {"", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(IsUploadFile(c.name), c.upload) << c.name;
}

}  // namespace
}  // namespace ferrix
