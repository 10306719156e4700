#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/environment.h"

namespace devbench::test {

// Sets (or, with nullopt, removes) an environment variable and puts the old state back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      SetEnv(name_, *value);
    } else {
      UnsetEnv(name_);
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace devbench::test
