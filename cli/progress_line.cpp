/*
 * Builds the single progress line (counts, rate, time left) and paces how often it is shown.
 * ProgressPacer measures the elapsed time from its last Restart and lets a line through at most
 * once per interval; ProgressLineText turns a count and that elapsed time into the text.
 */
#include "cli/progress_line.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "core/translator.h"

namespace devbench::cli {
namespace {

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Divides by 1024 up to GB: 1536 gives "1.5 KB", 1000 gives "1000 B", and sizes past 1024 GB stay
// in GB.
std::string ByteText(double bytes) {
  constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
  std::size_t unit = 0;
  while (bytes >= 1024.0 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024.0;
    ++unit;
  }
  if (unit == 0) return std::to_string(static_cast<std::uint64_t>(bytes)) + " B";
  return OneDecimal(bytes) + " " + kUnits[unit];
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string DurationText(double seconds) {
  // Rounded to the nearest second: 59.6 gives "1:00", and 3725 gives "1:02:05".
  const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60),
                  static_cast<unsigned long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  }
  return text;
}

}  // namespace

std::string ProgressLineText(const ProgressCount& count, std::chrono::milliseconds elapsed) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (!line.empty()) line += "  ";
    line += part;
  };
  if (count.filesTotal > 0) {
    add(FormatText(Tr("%s/%s个文件"),
                   {std::to_string(count.filesDone), std::to_string(count.filesTotal)}));
  }
  if (count.bytesTotal > 0) {
    add(ByteText(static_cast<double>(count.bytesDone)) + "/" +
        ByteText(static_cast<double>(count.bytesTotal)));
  } else if (count.bytesDone > 0) {
    add(ByteText(static_cast<double>(count.bytesDone)));
  }
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // With no elapsed time there is nothing to divide a rate or an estimate by, so only the counts
  // show.
  if (seconds <= 0) return line;

  // Bytes say more about a transfer than files do; files are what a step without bytes has.
  std::optional<double> left;
  if (count.bytesDone > 0) {
    const double rate = static_cast<double>(count.bytesDone) / seconds;
    add(ByteText(rate) + "/s");
    if (count.bytesTotal > count.bytesDone) {
      // Time left from the byte rate: 30 MB left at 10 MB/s is 3 s.
      left = static_cast<double>(count.bytesTotal - count.bytesDone) / rate;
    }
  } else if (count.filesDone > 0) {
    add(FormatText(Tr("%s个文件/秒"),
                   {OneDecimal(static_cast<double>(count.filesDone) / seconds)}));
  }
  // Files give the estimate only when bytes did not: 10 of 40 files in 20 s leaves 30*20/10 = 60
  // s, shown as "1:00".
  if (!left && count.filesDone > 0 && count.filesTotal > count.filesDone) {
    left = static_cast<double>(count.filesTotal - count.filesDone) * seconds /
           static_cast<double>(count.filesDone);
  }
  if (left) add(FormatText(Tr("剩余%s"), {DurationText(*left)}));
  return line;
}

ProgressPacer::ProgressPacer(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)), started_(clock_()) {}

void ProgressPacer::Restart() {
  started_ = clock_();
  shownSinceRestart_ = false;
}

bool ProgressPacer::Due() {
  const auto now = clock_();
  // The first call after Restart always passes, so the first part of a step is shown at once.
  if (shownSinceRestart_ && now - lastShown_ < interval_) return false;
  lastShown_ = now;
  shownSinceRestart_ = true;
  return true;
}

// Measured from construction or the last Restart, not from the last line shown.
std::chrono::milliseconds ProgressPacer::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - started_);
}

}  // namespace devbench::cli
