// The token endpoint's answer, as the sign-in and the refresh read it.
#include <cstddef>
#include <cstdint>

#include "account/account_answers.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  std::string answer;
  if (!fuzz::AsAnswer(data, size, answer)) return 0;
  const DeveloperIdentity before{"name", "id", "access", "refresh", 7};
  DeveloperIdentity target = before;
  if (ParseTokenAnswer(answer, 1'700'000'000, target) != ResultOk) {
    // A refused answer must not leave half a sign-in behind.
    fuzz::Require(target.accessToken == before.accessToken &&
                      target.refreshToken == before.refreshToken &&
                      target.accessTokenEndTime == before.accessTokenEndTime,
                  "a failed token answer leaves the identity as it was");
  }
  fuzz::Require(target.name == before.name && target.id == before.id,
                "a token answer touches the tokens and their end only");
  return 0;
}
