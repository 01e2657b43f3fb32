// Access lists, which stand in for file modes on Windows.
#include <windows.h>
#include <sddl.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sysutil/file.h"
#include "sysutil/wide_win32.h"

namespace ferrix {
namespace {

// Gives the file the access list of an SDDL text ("D:P(A;;FA;;;OW)": full
// access for the owner alone, no inherited entries).
bool SetAccessList(const std::string& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  const bool set = SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  return set;
}

// The owner may do anything; a grant of reading to Everyone makes the file
// readable by others. (wine keeps an access list as Unix file modes, so the
// grants to Users and Authenticated Users, which the check weighs alike,
// cannot be set here.)
TEST(FileAccessList, AGrantToEveryoneIsNotOwnerOnly) {
  test::TempFolder folder;
  const std::string path = folder / "ftp.ini";
  test::WriteFile(path, "[FTP]\r\n");
  const struct {
    const wchar_t* sddl;
    bool ownerOnly;
  } cases[] = {
      {L"D:P(A;;FA;;;OW)", true},
      {L"D:P(A;;FA;;;OW)(A;;FR;;;WD)", false},
      {L"D:P(A;;FA;;;OW)(A;;FA;;;WD)", false},
      {L"D:P(A;;FA;;;OW)", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetAccessList(path, c.sddl));
    bool ownerOnly = !c.ownerOnly;
    EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
    EXPECT_EQ(ownerOnly, c.ownerOnly) << Utf8(c.sddl);
  }
}

}  // namespace
}  // namespace ferrix
