#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/private_security.h"

namespace devbench::platform {
namespace {

// The access list a shared folder is made with. Wine keeps only Linux mode bits, so what a folder
// reads back there cannot show it (shared_folders_test reads back what it can): the descriptor the
// folder is made with is read here, entry by entry.
TEST(SharedFolderSecurityTest, TheSystemTheAdministratorsAndTheUserControlItUsersRead) {
  SharedFolderSecurity security;
  ASSERT_TRUE(security.valid());
  const PSECURITY_DESCRIPTOR descriptor = security.attributes()->lpSecurityDescriptor;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing taken over from ProgramData";

  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_NE(dacl, nullptr);
  std::map<std::wstring, ACCESS_MASK> granted;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    const auto* header = static_cast<ACE_HEADER*>(ace);
    ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(header->AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
        << "what is made in it takes the same";
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    granted[SidText(&allowed->SidStart)] = allowed->Mask;
  }
  const std::map<std::wstring, ACCESS_MASK> expected = {
      {L"S-1-5-18", FILE_ALL_ACCESS},      // SYSTEM
      {L"S-1-5-32-544", FILE_ALL_ACCESS},  // the administrators
      {CurrentUserSid(), FILE_ALL_ACCESS},
      {L"S-1-5-32-545", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},  // the users: read only
  };
  EXPECT_EQ(granted, expected);
}

}  // namespace
}  // namespace devbench::platform
