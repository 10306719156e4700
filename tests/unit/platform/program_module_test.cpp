/*
 * Tests LoadModuleEntry, which loads a module file and looks up a named entry in it, returning
 * null with a reason in its failure text when it cannot. The first test calls the entry found in
 * the fixture. The second test moves into a temporary working folder that holds a copy of the
 * fixture, then runs four cases that must each fail with a reason.
 */
#include "platform/program_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

const std::filesystem::path kFixture = DEVBENCH_PROGRAM_MODULE_FIXTURE;

TEST(LoadModuleEntry, CallsTheEntryOfThatVeryFile) {
  std::string failure;
  const ModuleEntry entry = LoadModuleEntry(kFixture, "FixtureEntry", failure);
  ASSERT_NE(entry, nullptr) << failure;
  char program[] = "program";
  char* argv[] = {program, nullptr};
  // The fixture's entry returns 40 plus argc, so argc 1 gives 41.
  EXPECT_EQ(entry(1, argv), 41);
}

TEST(LoadModuleEntry, SaysWhyItFoundNoEntry) {
  // The working folder holds the module under the relative name: it is not looked in.
  const test::TempDir work;
  std::filesystem::copy_file(kFixture, work / kFixture.filename());
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  struct Case {
    std::filesystem::path file;
    const char* name;
    std::string says;
  };
  // Each case gives a file, an entry name and a fragment that must appear in the failure text: the
  // missing entry's name, the absent file's path, or the refusal of a relative name, whether bare
  // or starting with "./".
  const Case cases[] = {
      {kFixture, "NoSuchEntry", "NoSuchEntry"},
      {work / "absent.so", "FixtureEntry", (work / "absent.so").string()},
      {kFixture.filename(), "FixtureEntry", "not an absolute path"},
      {"./" + kFixture.filename().string(), "FixtureEntry", "not an absolute path"},
  };
  for (const Case& c : cases) {
    std::string failure;
    EXPECT_EQ(LoadModuleEntry(c.file, c.name, failure), nullptr) << c.file;
    EXPECT_NE(failure.find(c.says), std::string::npos) << c.file << ": " << failure;
  }
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace devbench::platform
