#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace fs = std::filesystem;
namespace {

// One generate run: files and bytes go to --files and --bytes, and name becomes the test's suffix.
struct GenerateCase {
  const char* name;
  std::uint64_t files;
  std::uint64_t bytes;
};

// 7 files with 3 bytes forces at least four empty files, and 1000003 = 250 × 4000 + 3, so the 250
// files cannot all have the same size.
const GenerateCase kGenerateCases[] = {
    {"OneEmptyFile", 1, 0},
    {"FewerBytesThanFiles", 7, 3},
    {"UnevenSplitAcrossFolders", 250, 1000003},
};

// Reads the whole file as binary into a string; a file that cannot be opened yields an empty
// string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class VendorSimGeneratorTest : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(VendorSimGeneratorTest, WritesExactlyTheFilesAndBytesAskedFor) {
  const GenerateCase& c = GetParam();
  TempDir out;
  // The file given to RunProgram sits at the root of out, outside the walked folder, so it is not
  // counted; its text is printed when the exit status is not 0.
  ASSERT_EQ(RunProgram({DEVBENCH_VENDOR_SIM, "generate", "--files", std::to_string(c.files),
                        "--bytes", std::to_string(c.bytes), "--out", out.path().string()},
                       out.path() / "output.txt"),
            0)
      << ReadFile(out.path() / "output.txt");
  std::uint64_t count = 0;
  std::uint64_t total = 0;
  std::set<std::string> digests;
  for (const auto& entry :
       fs::recursive_directory_iterator(out.path() / "versions" / "2.0.0.0" / "common")) {
    if (!entry.is_regular_file()) continue;
    ++count;
    total += entry.file_size();
    // Only files of 16 bytes or more are digested, since short files may share content; empty
    // files, for example, all share one digest.
    if (entry.file_size() >= 16) digests.insert(Md5Hex(ReadFile(entry.path())));
  }
  EXPECT_EQ(count, c.files);
  EXPECT_EQ(total, c.bytes);
  // Distinct digests are required only when the bytes allow 16 per file: 250 files need 4000 ≤
  // 1000003, so that case is checked, while 7/3 and 1/0 are skipped.
  if (c.bytes >= 16 * c.files) {
    EXPECT_EQ(digests.size(), c.files);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, VendorSimGeneratorTest, ::testing::ValuesIn(kGenerateCases),
                         [](const auto& info) { return std::string(info.param.name); });

class VendorSimGeneratedCatalogTest : public VendorSimTest {
 protected:
  // Generation happens in the constructor, so it finishes before any SetUp runs; its outcome is
  // kept in generated_ and asserted in the test body, because gtest assertions cannot be used in a
  // constructor.
  VendorSimGeneratedCatalogTest() {
    generated_ = RunProgram({DEVBENCH_VENDOR_SIM, "generate", "--files", "120", "--bytes", "500000",
                             "--out", catalog_.path().string(), "--version", "2.0.0.5"},
                            catalog_.path() / "output.txt") == 0;
  }
  std::vector<std::string> SimArgs() const override {
    // Points the simulator at the generated tree instead of its default catalog.
    return {"--catalog", catalog_.path().string()};
  }
  TempDir catalog_;
  bool generated_ = false;
};

TEST_F(VendorSimGeneratedCatalogTest, IsServedWithEveryFileInTheManifest) {
  ASSERT_TRUE(generated_);
  const Json::Value answer = CheckUpdate(SignIn(), "2.0.0.0").Json();
  EXPECT_EQ(answer["data"]["sdkVersion"].asString(), "2.0.0.5");
  EXPECT_EQ(answer["data"]["common"]["files"].size(), 120u);
}

// One demo program: rel is its path under common, args are appended to the command line, and line
// is what a single run must record.
struct ScriptCase {
  const char* name;
  const char* rel;
  std::vector<std::string> args;
  bool record_env;  // DEVBENCH_RECORD_FILE set, else calls.log at the tree's root
  const char* line;
};

const ScriptCase kScriptCases[] = {
    {"UninstallerToEnvFile",
     "uninstall.exe",
     {"/S", "/tarnvale_kill_process"},
     true,
     "uninstall.exe /S /tarnvale_kill_process"},
    {"SetupToDefaultFile",
     "tool/devbench/setup.exe",
     {"/DeveloperID=0000000100000002"},
     false,
     "tool/devbench/setup.exe /DeveloperID=0000000100000002"},
    {"UpdaterWithoutArguments",
     "tool/devbench/devbench_updater.exe",
     {},
     false,
     "tool/devbench/devbench_updater.exe"},
    {"RuntimeInstaller", "vq_installer.exe", {"/S"}, true, "vq_installer.exe /S"},
};

class VendorSimDemoScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(VendorSimDemoScriptTest, RecordsHowItWasCalled) {
  const ScriptCase& c = GetParam();
  TempDir out;
  ASSERT_EQ(RunProgram({DEVBENCH_VENDOR_SIM, "demo", "--out", out.path().string()},
                       out.path() / "output.txt"),
            0);
  const fs::path root = out.path() / "versions" / "2.0.0.0" / "common";
  const fs::path script = root / c.rel;
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
  // record_env decides the record's location: the file named through DEVBENCH_RECORD_FILE, or
  // calls.log at the root of common.
  const fs::path record = c.record_env ? out.path() / "record.txt" : root / "calls.log";
  // A Windows program, as the vendor's are: run by the stand-in for Wine with the test recorder.
  ASSERT_EQ(ReadFile(script).substr(0, 2), "MZ");
  std::vector<std::string> argv{(fs::path(DEVBENCH_WINE_STAND_IN) / "wine").string(),
                                script.string()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env;
  if (c.record_env) env.push_back("DEVBENCH_RECORD_FILE=" + record.string());
  ASSERT_EQ(RunProgram(argv, out.path() / "script-output.txt", env), 0);
  // A second identical run must add a second line, so the expected record also shows that the
  // recorder appends rather than overwrites.
  ASSERT_EQ(RunProgram(argv, out.path() / "script-output.txt", env), 0);
  EXPECT_EQ(ReadFile(record), std::string(c.line) + "\n" + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, VendorSimDemoScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devbench::sim_test
