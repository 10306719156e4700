#pragma once

#include <optional>
#include <string>

#include "cli/progress_line.h"
#include "core/message_sink.h"

namespace devbench::cli {

// Shows what a worker reports. At a terminal: the step lines, and one line rewritten in place
// for the files of a step (how far, how fast, how long), at most ten times a second. Into a
// pipe or a file: the step lines and at most one line a second about single files. With --json:
// one JSON object per line ({"type":"step"|"progress"|"result", ...}) for every line a worker
// sends, for scripts.
class CliPrinter : public MessageSink {
 public:
  CliPrinter(
      bool json, bool terminal,
      ProgressPacer::Clock clock = [] { return std::chrono::steady_clock::now(); });

  void Send(const Message& message) override;

  // The final line of a command: its result code and the text a window would show.
  void Result(ResultCode result, const std::string& text);
  // A line of information (a version offered, who is signed in); `fields` is a JSON object text
  // merged into the JSON line.
  void Info(const std::string& text, const std::string& fieldsJson = "{}");
  // A line for the person at the terminal only (questions, hints); never part of --json output.
  void Note(const std::string& text);

  bool json() const { return json_; }

 private:
  void ShowPart(const Message& message);
  // Clears the progress line, so that the next line starts where it stood.
  void ClearProgress();
  void Line(const char* type, const std::string& text, const std::string& fieldsJson);

  bool json_;
  bool terminal_;
  ProgressPacer pacer_;
  bool progressShown_ = false;
};

}  // namespace devbench::cli
