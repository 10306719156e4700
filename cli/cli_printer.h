#pragma once

#include <string>

#include "core/message_sink.h"

namespace devbench::cli {

// Shows what a worker reports: the window's step and progress lines as text lines, or with
// --json one JSON object per line ({"type":"step"|"progress"|"result", ...}) for scripts.
class CliPrinter : public MessageSink {
 public:
  explicit CliPrinter(bool json) : json_(json) {}

  void Send(const Message& message) override;

  // The final line of a command: its result code and the text a window would show.
  void Result(ResultCode result, const std::string& text) const;
  // A line of information (a version offered, who is signed in); `fields` is a JSON object text
  // merged into the JSON line.
  void Info(const std::string& text, const std::string& fieldsJson = "{}") const;
  // A line for the person at the terminal only (questions, hints); never part of --json output.
  void Note(const std::string& text) const;

  bool json() const { return json_; }

 private:
  void Line(const char* type, const std::string& text, const std::string& fieldsJson) const;
  bool json_;
};

}  // namespace devbench::cli
