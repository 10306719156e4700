#include "cli/cli_printer.h"

#include <json/json.h>

#include <cstdio>
#include <string_view>

#include "account/json_text.h"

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

void CliPrinter::Note(const std::string& text) const { std::fprintf(stderr, "%s\n", text.c_str()); }

void CliPrinter::Line(const char* type, const std::string& text,
                      const std::string& fieldsJson) const {
  if (!json_) {
    // An empty value asked for (config get) is still a line; an empty result is not.
    if (!text.empty() || std::string_view(type) == "info") std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return;
  }
  Json::Value line;
  ParseJson(fieldsJson, line);
  line["type"] = type;
  line["text"] = text;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  std::printf("%s\n", Json::writeString(writer, line).c_str());
  std::fflush(stdout);
}

}  // namespace devbench::cli
