#include "cli/cli_printer.h"

#include <json/json.h>

#include <cstdio>
#include <string_view>

#include "account/json_text.h"
#include "platform/console_text.h"
#include "platform/terminal.h"

namespace devbench::cli {
namespace {

// A person reads a line rewritten ten times a second; a log reader wants one a second at most.
constexpr std::chrono::milliseconds kTerminalInterval{100};
constexpr std::chrono::milliseconds kPipeInterval{1000};

// A line about one file of many, or one part of a large one, rather than the start of a step.
bool IsPart(const Message& message) {
  return message.id == MessageId::Progress || message.count.filesTotal > 0 ||
         message.count.bytesTotal > 0;
}

}  // namespace

CliPrinter::CliPrinter(bool json, bool terminal, ProgressPacer::Clock clock)
    : json_(json),
      terminal_(terminal),
      pacer_(terminal ? kTerminalInterval : kPipeInterval, std::move(clock)) {}

void CliPrinter::Send(const Message& message) {
  if (message.id != MessageId::StepText && message.id != MessageId::Progress) {
    return;  // the finishing messages become the command's result line
  }
  if (json_) {
    Line(message.id == MessageId::StepText ? "step" : "progress", message.text, "{}");
  } else if (IsPart(message)) {
    ShowPart(message);
  } else {
    Line("step", message.text, "{}");
    pacer_.Restart();
  }
}

void CliPrinter::ShowPart(const Message& message) {
  if (!pacer_.Due()) return;
  if (!terminal_) {
    Line("progress", message.text, "{}");
    return;
  }
  progressShown_ = platform::RewriteTerminalLine(ProgressLineText(message.count, pacer_.Elapsed()));
}

void CliPrinter::ClearProgress() {
  if (!progressShown_) return;
  platform::RewriteTerminalLine("");
  progressShown_ = false;
}

void CliPrinter::Result(ResultCode result, const std::string& text) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(result));
  Line("result", text, std::string("{\"code\":\"") + code + "\"}");
}

void CliPrinter::Info(const std::string& text, const std::string& fieldsJson) {
  Line("info", text, fieldsJson);
}

void CliPrinter::Note(const std::string& text) {
  ClearProgress();
  platform::WriteStandardText(platform::StandardStream::kError, text + "\n");
}

void CliPrinter::Line(const char* type, const std::string& text, const std::string& fieldsJson) {
  if (!json_) {
    ClearProgress();
    // An empty value asked for (config get) is still a line; an empty result is not.
    if (!text.empty() || std::string_view(type) == "info") {
      platform::WriteStandardText(platform::StandardStream::kOutput, text + "\n");
    }
    return;
  }
  Json::Value line;
  ParseJson(fieldsJson, line);
  line["type"] = type;
  line["text"] = text;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  // JSON lines are UTF-8 wherever they go, for the programs that read them.
  platform::WriteStandardText(platform::StandardStream::kOutput,
                              Json::writeString(writer, line) + "\n",
                              platform::PipeEncoding::kUtf8);
}

}  // namespace devbench::cli
