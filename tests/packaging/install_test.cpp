// `cmake --install` of this build into a fresh prefix, checked with the validators desktops and
// Debian use, and against what devbench-cli itself says it knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <sstream>

#include "tests/packaging/captured_run.h"

namespace devbench::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppId = "com.tarnvale.devbench";

class InstallTest : public ::testing::Test {
 protected:
  // The build is installed once per suite, and every test reads that prefix; the TempDir lives on
  // the heap until TearDownTestSuite.
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    const CapturedRun install =
        RunCaptured({"cmake", "--install", DEVBENCH_BUILD_DIR, "--prefix", prefix_->path()});
    ASSERT_EQ(install.code, 0) << install.output;
  }
  static void TearDownTestSuite() { delete prefix_; }

  static fs::path Installed(const fs::path& relative) { return prefix_->path() / relative; }
  static fs::path DesktopEntry() {
    return Installed("share/applications") / (std::string(kAppId) + ".desktop");
  }
  static fs::path Metainfo() {
    return Installed("share/metainfo") / (std::string(kAppId) + ".metainfo.xml");
  }
  static fs::path Completion() {
    return Installed("share/bash-completion/completions/devbench-cli");
  }
  // The manual page as its roff source, with "\-" read as the hyphen it prints.
  static std::string ManualSource(const std::string& page) {
    const CapturedRun unpacked =
        RunCaptured({"gzip", "-dc", Installed("share/man/man1/" + page + ".1.gz")});
    EXPECT_EQ(unpacked.code, 0) << unpacked.output;
    // The regex matches a backslash followed by a hyphen, so "\-\-json" reads "--json" and the
    // help words can be found verbatim.
    return std::regex_replace(unpacked.output, std::regex(R"(\\-)"), "-");
  }
  // What bash offers after the text typed, one word a line, sorted.
  static std::string Completions(const std::string& typed) {
    const CapturedRun run = RunCaptured(
        {"bash", "-c",
         "source /usr/share/bash-completion/bash_completion && source \"$1\" || exit 1\n"
         "COMP_LINE=$2 COMP_POINT=${#2}\n"
         "read -ra COMP_WORDS <<<\"$2\"\n"
         "[[ $2 == *' ' ]] && COMP_WORDS+=('')\n"
         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
         "_devbench_cli devbench-cli \"${COMP_WORDS[COMP_CWORD]}\" "
         "\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
         "printf '%s\\n' \"${COMPREPLY[@]}\" | sort",
         "bash", Completion(), typed});
    EXPECT_EQ(run.code, 0) << run.output;
    return run.output;
  }

  static TempDir* prefix_;
};
TempDir* InstallTest::prefix_ = nullptr;

TEST_F(InstallTest, ProgramsLandInBin) {
  for (const char* program : {"devbench", "devbench-cli"}) {
    const fs::path file = Installed("bin") / program;
    // access with X_OK checks that the file exists and is executable.
    EXPECT_EQ(access(file.c_str(), X_OK), 0) << file;
  }
  // Test tools and the simulator stay in the build folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Installed("bin")), fs::directory_iterator()), 2);
}

// The launcher a second start runs links neither the window toolkit nor libcurl and OpenSSL: they
// come with the module, which it loads from the installation's lib/devbench and from nowhere else.
TEST_F(InstallTest, LauncherLoadsTheModuleBesideItAndLinksNoneOfIt) {
  const fs::path launcher = Installed("bin/devbench");
  const CapturedRun dynamic = RunCaptured({"readelf", "--dynamic", launcher});
  ASSERT_EQ(dynamic.code, 0) << dynamic.output;
  // Requiring some NEEDED entry shows readelf read a dynamic section, so the missing libraries
  // below are a real result.
  EXPECT_NE(dynamic.output.find("(NEEDED)"), std::string::npos) << dynamic.output;
  for (const char* library : {"libQt6", "libcurl", "libssl", "libcrypto", "libjsoncpp"}) {
    EXPECT_EQ(dynamic.output.find(library), std::string::npos) << dynamic.output;
  }
  const CapturedRun version = RunCaptured({launcher, "--version"});
  EXPECT_EQ(version.code, 0) << version.output;
  // The "Qt " in the version text can only come from the loaded module.
  EXPECT_NE(version.output.find("Qt "), std::string::npos) << version.output;

  // A copy without its module says which file it missed, and runs nothing.
  const TempDir elsewhere;
  fs::create_directory(elsewhere / "bin");
  // The copy's own prefix has no lib/devbench, so it must fail with exit 1, name the module path
  // beside it, and print no toolkit version.
  fs::copy_file(launcher, elsewhere / "bin/devbench");
  const CapturedRun alone = RunCaptured({elsewhere / "bin/devbench", "--version"});
  EXPECT_EQ(alone.code, 1) << alone.output;
  EXPECT_NE(alone.output.find((elsewhere / "lib/devbench/devbench-frame.so").string()),
            std::string::npos)
      << alone.output;
  EXPECT_EQ(alone.output.find("Qt "), std::string::npos) << alone.output;
}

TEST_F(InstallTest, MenuEntryAndMetainfoPassTheValidators) {
  // Hints count too: a clean desktop entry gives no output at all.
  const CapturedRun entry = RunCaptured({"desktop-file-validate", DesktopEntry()});
  EXPECT_EQ(entry.code, 0) << entry.output;
  EXPECT_EQ(entry.output, "");
  const CapturedRun metainfo =
      RunCaptured({"appstreamcli", "validate", "--no-net", "--pedantic", Metainfo()});
  EXPECT_EQ(metainfo.code, 0) << metainfo.output;

  // One name ties the menu entry, the metainfo and the icon together.
  const std::string desktop = ReadFileBytes(DesktopEntry());
  // Surrounding newlines make these whole-line matches rather than prefixes of longer values.
  EXPECT_NE(desktop.find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nExec=devbench\n"), std::string::npos) << desktop;
  const std::string xml = ReadFileBytes(Metainfo());
  EXPECT_NE(xml.find(std::string("<id>") + kAppId + "</id>"), std::string::npos) << xml;
  EXPECT_NE(xml.find(std::string(">") + kAppId + ".desktop</launchable>"), std::string::npos)
      << xml;
}

// Width and height from the PNG header (the IHDR chunk follows the 8-byte signature).
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  const std::string bytes = ReadFileBytes(file);
  // Bytes 1 to 3 of the PNG signature are "PNG". Width and height are big-endian words at offsets
  // 16 and 20, so bytes 00 00 01 00 read as 256. A short or foreign file gives {0, 0} and fails
  // the comparison visibly.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto word = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

TEST_F(InstallTest, IconThemeHasTheScalableIconAndEachSize) {
  const fs::path theme = Installed("share/icons/hicolor");
  const std::string svg = ReadFileBytes(theme / "scalable/apps" / (std::string(kAppId) + ".svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  for (const std::uint32_t size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Each size has its own folder: 48 gives "48x48/apps".
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path png = theme / folder / "apps" / (std::string(kAppId) + ".png");
    EXPECT_EQ(PngSize(png), std::make_pair(size, size)) << png;
  }
}

TEST_F(InstallTest, ManualPagesRenderWithoutWarnings) {
  for (const char* page : {"devbench", "devbench-cli"}) {
    const fs::path file = Installed("share/man/man1") / (std::string(page) + ".1.gz");
    // man prints the page on standard output and its complaints on standard error.
    const CapturedRun run =
        RunCaptured({"sh", "-c", "man --warnings -E UTF-8 -l \"$1\" 2>&1 >/dev/null", "sh", file});
    EXPECT_EQ(run.code, 0) << file;
    EXPECT_EQ(run.output, "") << file;
  }
}

// The commands and switches devbench-cli --help lists.
std::set<std::string> HelpWords(const std::string& help) {
  // "--help" is seeded. A line of two spaces and a lowercase letter adds its first word, so "
  // update [--sdk-version V]" gives "update". The regex then adds every "--word" anywhere in the
  // text.
  std::set<std::string> words{"--help"};
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // A command's line: two spaces, then its usage.
    if (line.size() > 2 && line.starts_with("  ") && std::islower(line[2])) {
      words.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  const std::regex option("--[a-z][a-z-]*");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    words.insert(it->str());
  }
  return words;
}

TEST_F(InstallTest, ManualAndCompletionKnowEveryCommandSwitchAndKey) {
  const CapturedRun help = RunCaptured({Installed("bin/devbench-cli"), "--help"});
  ASSERT_EQ(help.code, 0) << help.output;
  const std::set<std::string> words = HelpWords(help.output);
  // Guards the parsing: were the help format to change, the loops below would check nothing.
  ASSERT_TRUE(words.contains("offline-import") && words.contains("--sdk-version")) << help.output;

  const std::string manual = ManualSource("devbench-cli");
  const std::string completion = ReadFileBytes(Completion());
  for (const std::string& word : words) {
    EXPECT_NE(manual.find(word), std::string::npos) << word << " is missing in the manual page";
    // The word must stand between a space or quote and a space, quote or newline, so "--json" does
    // not match inside a longer switch.
    EXPECT_TRUE(std::regex_search(completion, std::regex("[ \"]" + word + "[ \"\n]")))
        << word << " is missing in the completion";
  }

  const TempDir data;
  // The data folder is an empty temporary folder. Each output line is "key=value", and the key is
  // the text before "=".
  const CapturedRun keys = RunCaptured({Installed("bin/devbench-cli"), "config", "get"},
                                       {"DEVBENCH_COMMON_APPDATA=" + data.path().string()});
  ASSERT_EQ(keys.code, 0) << keys.output;
  std::istringstream lines(keys.output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const std::string key = line.substr(0, line.find('='));
    EXPECT_TRUE(std::regex_search(completion, std::regex("[\\s\"]" + key + "[\\s\"]")))
        << key << " is missing in the completion";
  }
  // A near-empty listing would let the loop pass without checking anything.
  EXPECT_GT(count, 10) << keys.output;
}

TEST_F(InstallTest, CompletionOffersWhatFitsWhereTheCursorIs) {
  const struct {
    const char* typed;
    const char* offered;
  } cases[] = {
      {"devbench-cli ",
       "check\nconfig\nlogin\nlogout\nmirror\noffline-download\noffline-import\noffline-verify\n"
       "repair\nrollback\nstatus\nupdate\nverify\nwhoami\n"},
      {"devbench-cli --", "--help\n--json\n--version\n"},
      {"devbench-cli update --", "--dry-run\n--help\n--json\n--sdk-version\n"},
      {"devbench-cli off", "offline-download\noffline-import\noffline-verify\n"},
      {"devbench-cli repair --", "--from\n--help\n--json\n--update\n--yes\n"},
      {"devbench-cli --json up", "update\n"},
      {"devbench-cli check --", "--help\n--json\n--sdk-version\n"},
      {"devbench-cli offline-import sdk.zip --", "--help\n--json\n--yes\n"},
      {"devbench-cli update --sdk-version ", "\n"},
      {"devbench-cli --sdk-version 2.0 che", "check\n"},
      {"devbench-cli config ", "get\nset\n"},
      {"devbench-cli mirror ", "status\nsync\nverify\n"},
      {"devbench-cli mirror sync --keep 1 /srv/mirror --",
       "--help\n--json\n--keep\n--sdk-version\n"},
      {"devbench-cli config set bBoot", "bBootAutoStart\n"},
      {"devbench-cli config get access_", "access_token\naccess_token_end_time\n"},
      {"devbench-cli config set language_index ", "\n"},
      {"devbench-cli whoami ", "\n"},
  };
  // Each expectation is the sorted offers joined by newlines; "\n" alone means nothing is offered.
  for (const auto& c : cases) EXPECT_EQ(Completions(c.typed), c.offered) << c.typed;
}

}  // namespace
}  // namespace devbench::test
