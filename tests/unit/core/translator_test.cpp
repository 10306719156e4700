/*
 * Tests the translator. InstallTranslator selects a built-in table by language number, Tr looks a
 * source string up in whichever table is installed, TranslationTable::Parse reads the XML table
 * format, and FormatText fills %s and %d conversions. kNone and unknown numbers install no table,
 * so Tr returns its input. The parser tests build small documents by hand and check what is
 * decoded, which messages become entries, and that malformed input yields no table at all.
 */
#include "core/translator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace devbench {
namespace {

// Language numbers as InstallTranslator takes them; 3 and -1, used below, have no table.
constexpr int kNone = 0;
constexpr int kEnglish = 1;
constexpr int kTraditional = 2;

// Tr reads process-wide state: every test leaves the program untranslated.
class TranslatorTest : public ::testing::Test {
 protected:
  void TearDown() override { InstallTranslator(kNone); }
};

TEST_F(TranslatorTest, TranslatesThroughTheInstalledTable) {
  const struct {
    int language;
    std::string source;
    std::string expected;
  } kCases[] = {
      {kEnglish, "开发者工具盒", "Kavrin SDK Tools"},
      {kEnglish, ">> 快速入门", ">> Quick Start"},
      {kEnglish, "关      于", "About"},
      {kEnglish, "更新SDK", "Update SDK"},
      {kEnglish, "%s/%s下载失败", "Fail to download %s/%s"},
      {kEnglish, "修改此项需要管理员权限，请确定是否以管理员权限重启该程序？",
       "Require administrator privileges for modification, \n"
       "pleae restart program in administrator privilege."},
      {kEnglish,
       "开发商登录或切换账号，若切换登录了开发商ID不一致的账号后，将删除旧账号的部分文件，"
       "请谨慎操作！",
       "WARNING! Logging another developer account will cause files of old account removed! "},
      // Three sources carry a second wording further down; the first one shows.
      {kEnglish, "请稍等，文件正在下载(%d%s)...", "Please wait, downloading(%d%s)..."},
      {kEnglish, "请输入安装目录", "Please enter installation path"},
      {kEnglish, "开始校验文件的MD5...", "Validating MD5..."},
      // No English entry: these stay Chinese.
      {kEnglish, "请选择安装路径", "请选择安装路径"},
      {kEnglish, "用户名格式不正确，请填写有效邮箱或手机号",
       "用户名格式不正确，请填写有效邮箱或手机号"},
      {kEnglish, "用户名格式不正确，请填写有效邮箱",
       "User name is invalid, please enter a valid Email"},
      {kEnglish, "请稍等，正在更新...", "请稍等，正在更新..."},
      // Whole-string, case-sensitive matches only.
      {kEnglish, "更新sdk", "更新sdk"},
      {kEnglish, "确定 ", "确定 "},
      {kEnglish, "确", "确"},
      {kEnglish, "", ""},
      {kTraditional, "开发者工具盒", "開發者工具盒"},
      {kTraditional, "请选择", "请选择"},
      {kTraditional, "请稍等，正在更新...", "請稍等，正在更新..."},
      {kTraditional, "请选择已存在的离线包", "請選擇已存在得離線包"},
      {kTraditional, "卸      载", "卸     載"},
      {kTraditional, "开始更新%s，程序将重新启动...", "開始更新%s,程序將重新啓動..."},
      {kTraditional, "离线导入需要管理员权限，请以管理员权限重启该程序 ！",
       "離線導入需要管理員權限，請以管理員權限重啓該程序！"},
      {kTraditional, "请选择安装路径", "请选择安装路径"},
      {kNone, "开发者工具盒", "开发者工具盒"},
      {3, "开发者工具盒", "开发者工具盒"},
      {-1, "确定", "确定"},
  };
  // Each case installs its own language first, so the table changes from case to case within the
  // one test.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "language " << c.language << ": " << c.source);
    InstallTranslator(c.language);
    EXPECT_EQ(Tr(c.source), c.expected);
  }
}

TEST_F(TranslatorTest, BuiltInTablesHoldEveryEntry) {
  // Both tables repeat three sources; only the Traditional Chinese one has "请稍等，正在更新...".
  const struct {
    int language;
    std::size_t entries;
    std::size_t sources;
  } kCases[] = {{kEnglish, 292, 289}, {kTraditional, 293, 290}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    const TranslationTable* table = BuiltInTranslationTable(c.language);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->EntryCount(), c.entries);
    EXPECT_EQ(table->SourceCount(), c.sources);
  }
  // No table exists for kNone or for an unknown number.
  EXPECT_EQ(BuiltInTranslationTable(kNone), nullptr);
  EXPECT_EQ(BuiltInTranslationTable(3), nullptr);
}

// Three readers call Tr while this thread switches tables 2000 times. Every result must be one of
// the three known forms of "确定", so a reader never sees a half-installed table.
TEST_F(TranslatorTest, ReinstallingWhileOtherThreadsTranslateIsSafe) {
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string text = Tr("确定");
        if (text != "确定" && text != "OK" && text != "確定") ++unexpected;
      }
    });
  }
  // round % 3 cycles through kNone, kEnglish and kTraditional.
  for (int round = 0; round < 2000; ++round) InstallTranslator(round % 3);
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unexpected.load(), 0);
}

// Wraps message elements in the smallest document the parser takes: a language root holding one
// context with an empty name.
std::string Table(const std::string& messages) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<language name="ch" guid="{0DAEDE3C-6B94-4a81-9A55-C304FDD69D98}">
<context><name></name>)" +
         messages + "</context>\n</language>\n";
}

std::string Message(const std::string& source, const std::string& translation) {
  return "<message><source>" + source + "</source><translation>" + translation +
         "</translation></message>";
}

TEST(TranslationTableTest, DecodesReferencesAndLineEnds) {
  const struct {
    std::string written;
    std::string read;
  } kCases[] = {
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#65;&#x42;&#x4e2D;&#20013;", "AB中中"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&amp;lt;", "&lt;"},
      {"<![CDATA[a<b&amp;]]>", "a<b&amp;"},
      {"a<!-- note -->b", "ab"},
      {"one\r\ntwo\rthree\nfour", "one\ntwo\nthree\nfour"},
      {"  spaced  ", "  spaced  "},
  };
  // References decode once ("&amp;lt;" gives "&lt;"), CDATA is taken literally, comments vanish,
  // CR LF and lone CR both become LF, and surrounding spaces are kept.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.written);
    const auto table = TranslationTable::Parse(Table(Message("k", c.written)));
    ASSERT_TRUE(table.has_value());
    const std::string* found = table->Find("k");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, c.read);
  }
}

// Well-formed but nested far deeper than any table.
std::string Nested(int depth) {
  std::string doc;
  // Depth 5000 is well-formed, yet it must be refused, so the parser's nesting has a limit below
  // 5000.
  for (int i = 0; i < depth; ++i) doc += "<language>";
  for (int i = 0; i < depth; ++i) doc += "</language>";
  return doc;
}

TEST(TranslationTableTest, RefusesMalformedDocuments) {
  // Parse must return no value at all for each of these: unknown named entities; references to 0,
  // a surrogate, a code point past U+10FFFF, an overflowing number or no digits; an unterminated
  // reference; a raw '<' in text; mismatched or unclosed tags; broken attributes; trailing text;
  // an internal DTD subset; a root other than language; and deep nesting.
  const std::string kCases[] = {
      "",
      "not xml",
      Table(Message("k", "&nbsp;")),
      Table(Message("k", "&#0;")),
      Table(Message("k", "&#xD800;")),
      Table(Message("k", "&#x110000;")),
      Table(Message("k", "&#99999999999;")),
      Table(Message("k", "&#;")),
      Table(Message("k", "&#12a;")),
      Table(Message("k", "&amp")),
      Table(Message("k", "a<b")),
      Table("<message><source>k</source><translation>v</source></message>"),
      Table("<message><source>k</source>"),
      Table("<message broken><source>k</source><translation>v</translation></message>"),
      Table("<message a=\"<\"><source>k</source><translation>v</translation></message>"),
      Table(Message("k", "v")) + "trailing text",
      "<!DOCTYPE language [<!ENTITY x \"y\">]>" + Table(Message("k", "&x;")),
      "<tables>" + Table(Message("k", "v")) + "</tables>",
      "<TS><context><name></name>" + Message("k", "v") + "</context></TS>",
      Nested(5000),
  };
  for (const std::string& doc : kCases) {
    // Only the first 160 characters are traced, so the 5000-level document does not flood the
    // output.
    SCOPED_TRACE(doc.substr(0, 160));
    EXPECT_FALSE(TranslationTable::Parse(doc).has_value());
  }
}

TEST(TranslationTableTest, ReadsOnlyCompleteMessagesOfTheUnnamedContext) {
  // A leading UTF-8 byte order mark, a DOCTYPE with no subset and comments outside the root are
  // all accepted.
  const std::string doc =
      "\xEF\xBB\xBF<!DOCTYPE TS><!-- authored by hand -->" +
      Table(Message("a", "first") + Message("a", "second") +
            "<message><source>no translation</source></message>" + Message("empty", "") +
            "<message type=\"x\"><source>b</source>"
            "<translation type='unfinished'>B</translation></message>") +
      "<!-- end -->";
  // Messages under a named context are skipped; an empty <name/> counts as unnamed, so only "u" is
  // read.
  const auto named = TranslationTable::Parse("<language><context><name>Dialog</name>" +
                                             Message("n", "N") + "</context>" + "<context><name/>" +
                                             Message("u", "U") + "</context></language>");

  const auto table = TranslationTable::Parse(doc);
  ASSERT_TRUE(table.has_value());
  // Three entries: both "a" messages and "b". A message with no translation, or with an empty one,
  // makes no entry, and there are two sources because "a" repeats.
  EXPECT_EQ(table->EntryCount(), 3u);
  EXPECT_EQ(table->SourceCount(), 2u);
  // For a repeated source, Find returns the first translation.
  EXPECT_EQ(*table->Find("a"), "first");
  // Neither the message's type nor type='unfinished' on the translation keeps it from being used.
  EXPECT_EQ(*table->Find("b"), "B");
  EXPECT_EQ(table->Find("no translation"), nullptr);
  EXPECT_EQ(table->Find("empty"), nullptr);

  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->Find("n"), nullptr);
  EXPECT_EQ(*named->Find("u"), "U");
}

// FormatText replaces each %s or %d with the next argument, left to right. Inserted text is never
// rescanned (the "%" argument gives "50%"), conversions beyond the arguments stay as written, and
// extra arguments are dropped. Any other % sequence, such as "%x", "%)" or a trailing "%", is
// copied unchanged. A translation without %s, like the English for the parse failure, simply loses
// its argument.
TEST_F(TranslatorTest, FormatTextFillsConversionsLeftToRight) {
  InstallTranslator(kEnglish);
  const struct {
    std::string formatted;
    std::string expected;
  } kCases[] = {
      {FormatText("%s/%s下载失败", {"bin", "a.dll"}), "bin/a.dll下载失败"},
      {FormatText(Tr("%s/%s下载失败"), {"bin", "a.dll"}), "Fail to download bin/a.dll"},
      {FormatText("已下载%d/%d,当前正在下载%s(%d%s)...", {"1", "3", "x.zip", "50", "%"}),
       "已下载1/3,当前正在下载x.zip(50%)..."},
      // Inserted text is not read as a pattern.
      {FormatText("%s then %s", {"%s", "b"}), "%s then b"},
      {FormatText("%s and %s", {"a"}), "a and %s"},
      {FormatText(Tr("文件组织描述文件%s解析失败"), {"all_file_json.json"}),
       "Fail to parse file description"},
      {FormatText("请稍等，文件正在下载(0%)...", {"x"}), "请稍等，文件正在下载(0%)..."},
      {FormatText("100%", {"x"}), "100%"},
      {FormatText("%x%s%", {"a"}), "%xa%"},
      {FormatText("", {"a"}), ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.formatted, c.expected);
}

}  // namespace
}  // namespace devbench
