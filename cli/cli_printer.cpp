#include "cli/cli_printer.h"

#include <json/json.h>

#include <cstdio>
#include <string_view>

#include "account/json_text.h"
#include "platform/console_text.h"

namespace devbench::cli {

void CliPrinter::Send(const Message& message) {
  switch (message.id) {
    case MessageId::StepText:
      Line("step", message.text, "{}");
      break;
    case MessageId::Progress:
      Line("progress", message.text, "{}");
      break;
    default:
      break;  // the finishing messages become the command's result line
  }
}

void CliPrinter::Result(ResultCode result, const std::string& text) const {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(result));
  Line("result", text, std::string("{\"code\":\"") + code + "\"}");
}

void CliPrinter::Info(const std::string& text, const std::string& fieldsJson) const {
  Line("info", text, fieldsJson);
}

void CliPrinter::Note(const std::string& text) const {
  platform::WriteStandardText(platform::StandardStream::kError, text + "\n");
}

void CliPrinter::Line(const char* type, const std::string& text,
                      const std::string& fieldsJson) const {
  if (!json_) {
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
