#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "account/http_request.h"

namespace devbench::fuzz {

// Stops the run with the broken promise named, so libFuzzer keeps the input as a crash.
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", promise);
  std::fflush(stderr);
  __builtin_trap();
}

// The input as a service answer. False for one longer than the HTTP layer ever hands on: such an
// answer is abandoned before any parser sees it.
inline bool AsAnswer(const std::uint8_t* data, std::size_t size, std::string& answer) {
  if (size > kMaxTextAnswerBytes) return false;
  answer.assign(reinterpret_cast<const char*>(data), size);
  return true;
}

// True when `path` names something strictly below `folder`, judged by their parts alone: every
// part of the folder comes first, and none of the rest is empty, "." or "..".
inline bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (const std::filesystem::path& part : folder) {
    if (part.empty()) continue;  // the empty last part of a folder written with a final "/"
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  if (p == path.end()) return false;
  for (; p != path.end(); ++p) {
    if (p->empty() || *p == "." || *p == "..") return false;
  }
  return true;
}

}  // namespace devbench::fuzz
