// The developer-info answer, as the sign-in reads it after the token grant.
#include <cstddef>
#include <cstdint>

#include "account/account_answers.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  std::string answer;
  if (!fuzz::AsAnswer(data, size, answer)) return 0;
  DeveloperIdentity target{"name", "unchanged", "access", "refresh", 7};
  if (ParseDeveloperInfoAnswer(answer, target) != ResultOk) {
    fuzz::Require(target.id == "unchanged", "a failed info answer leaves the identifier");
    return 0;
  }
  // The identifier names folders and goes into requests: always 16 upper-case hex digits.
  bool hex = target.id.size() == 16;
  for (char c : target.id) hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  fuzz::Require(hex, "the developer identifier is 16 upper-case hexadecimal digits");
  return 0;
}
