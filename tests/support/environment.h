#pragma once

#include <string>

namespace devbench::test {

// Sets or removes a variable of this process's environment, where the code under test and the
// programs the test starts read it.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace devbench::test
