/*
 * Builds request network settings from the configured proxy and CA file.
 */
#include "account/network_settings.h"

namespace devbench {

NetworkSettings ConfiguredNetwork(const ConfigValues& values) {
  return {values.proxy, values.ca_file};
}

}  // namespace devbench
