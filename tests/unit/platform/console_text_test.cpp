// Windows: what devbench-cli's lines become on a console and in a pipe, read back the way the
// console and a reader of the pipe see them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/console_text_writer.h"

namespace devbench::platform {
namespace {

// A console of this process's own: one run from a pipe may be attached to none, or (under Wine)
// to one without code pages.
class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "no console could be made: error " << GetLastError();
  }
  void TearDown() override { FreeConsole(); }
};

using ConsoleTextTest = ConsoleFixture;

TEST_F(ConsoleTextTest, AConsoleShowsEveryCharacterWhateverItsCodePage) {
  ASSERT_TRUE(SetConsoleOutputCP(437));
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  const std::wstring shown = L"已成功更新啦！ 2.0.0.1 說明";
  ASSERT_TRUE(
      WriteTextToHandle(screen, "已成功更新啦！ 2.0.0.1 說明", PipeEncoding::kConsoleCodePage));
  std::wstring read(shown.size(), L'\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, read.data(), static_cast<DWORD>(read.size()),
                                          COORD{0, 0}, &got));
  read.resize(got);
  EXPECT_EQ(read, shown);
  CloseHandle(screen);
}

TEST_F(ConsoleTextTest, APipeCarriesTheConsoleCodePageOrUtf8AsAsked) {
  const struct {
    UINT code_page;
    PipeEncoding encoding;
    std::string text;
    std::string bytes;
  } cases[] = {
      // 校验 in GBK, as a Chinese system's console (936) and PowerShell reading a pipe decode it.
      {936, PipeEncoding::kConsoleCodePage, "校验 ok\n", "\xD0\xA3\xD1\xE9 ok\n"},
      // A console whose code page lacks the characters: UTF-8, which keeps them.
      {437, PipeEncoding::kConsoleCodePage, "校验 ok\n", "\xE6\xA0\xA1\xE9\xAA\x8C ok\n"},
      // What the code page holds goes out in it.
      {1252, PipeEncoding::kConsoleCodePage, "café ok\n", "caf\xE9 ok\n"},
      {65001, PipeEncoding::kConsoleCodePage, "校验 ok\n", "\xE6\xA0\xA1\xE9\xAA\x8C ok\n"},
      // JSON lines stay UTF-8 whatever the console.
      {936, PipeEncoding::kUtf8, "校验 ok\n", "\xE6\xA0\xA1\xE9\xAA\x8C ok\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetConsoleOutputCP(c.code_page)) << c.code_page;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    EXPECT_TRUE(WriteTextToHandle(write_end, c.text, c.encoding)) << c.code_page;
    CloseHandle(write_end);
    std::string bytes(64, '\0');
    DWORD got = 0;
    ReadFile(read_end, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(read_end);
    bytes.resize(got);
    EXPECT_EQ(bytes, c.bytes) << "code page " << c.code_page << ": " << c.text;
  }
}

}  // namespace
}  // namespace devbench::platform
