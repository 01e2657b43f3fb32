#include "transfer/ftp_control.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(FtpControlTest, MaskedHidesThePasswordWhereverItShows) {
  const struct {
    const char* line;
    const char* masked;
  } cases[] = {
      {"PASS p@ss:w/d", "PASS ****"},
      {"pass anything", "pass ****"},
      {"ftp://shop:p%40ss%3Aw%2Fd@10.0.0.7//FX_a/", "ftp://shop:****@10.0.0.7//FX_a/"},
      {"500 Command \"p@ss:w/d\" not understood.", "500 Command \"****\" not understood."},
      {"USER shop", "USER shop"},
      {"257 \"/FX_a\" directory created.", "257 \"/FX_a\" directory created."},
  };
  for (const auto& c : cases) EXPECT_EQ(Masked(c.line, "p@ss:w/d"), c.masked) << c.line;
}

TEST(FtpControlTest, UrlEscapingKeepsOnlyTheSlashesOfAPath) {
  EXPECT_EQ(UrlEscaped("p@ss:w/d %"), "p%40ss%3Aw%2Fd%20%25");
  EXPECT_EQ(UrlEscapedPath("/FX_a b/x?#.gz"), "/FX_a%20b/x%3F%23.gz");
  EXPECT_EQ(UrlEscapedPath(""), "");
}

}  // namespace
}  // namespace ferrix
