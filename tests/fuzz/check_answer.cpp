// The update check's answer, with an installed SDK and with none.
#include <cstddef>
#include <cstdint>

#include "account/json_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "update/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  std::string answer;
  if (!fuzz::AsAnswer(data, size, answer)) return 0;
  for (const char* installed : {"2.0.0.1", ""}) {
    ConfigValues config;
    config.sdk_version = installed;
    config.developer_id = "00000000000000AB";
    UpdateContext context;
    context.chosenSdkVersion = "2.0.0.1";
    const ResultCode result = ParseCheckAnswer(answer, config, context);
    if (result == ResultOk || result == ResultNewVersion) {
      // The manifest is kept as text and read again by the next step: it must read back.
      Json::Value manifest;
      fuzz::Require(ParseJson(context.dataJson, manifest) && manifest.isObject(),
                    "the stored manifest text reads back as an object");
    }
  }
  return 0;
}
