/*
 * Carries the installed build's configuration between the update context, a JSON object kept with
 * the manifest and journal, and the stored configuration values. ReadInstalledBuildConfig accepts
 * only the shape InstalledBuildConfigJson writes.
 */
#include "update/installed_build_config.h"

namespace devbench {

InstalledBuildConfig InstalledBuildConfigOf(const UpdateContext& context) {
  return {context.sdkVersion, context.developerId, context.forceUpdateAfter, context.signOutAfter};
}

Json::Value InstalledBuildConfigJson(const InstalledBuildConfig& config) {
  Json::Value json;
  json["sdkVersion"] = config.sdkVersion;
  json["developerId"] = config.developerId;
  json["forceUpdate"] = config.forceUpdate;
  json["signOut"] = config.signOut;
  return json;
}

std::optional<InstalledBuildConfig> ReadInstalledBuildConfig(const Json::Value& json) {
  // Each member must be present with the written type; one missing or mistyped member, such as a
  // "forceUpdate" held as a string, yields nullopt rather than a partial config.
  if (!json.isObject() || !json["sdkVersion"].isString() || !json["developerId"].isString() ||
      !json["forceUpdate"].isInt() || !json["signOut"].isBool()) {
    return std::nullopt;
  }
  return InstalledBuildConfig{json["sdkVersion"].asString(), json["developerId"].asString(),
                              json["forceUpdate"].asInt(), json["signOut"].asBool()};
}

void ApplyInstalledBuildConfig(const InstalledBuildConfig& config, ConfigValues& values) {
  values.sdk_version = config.sdkVersion;
  values.developer_id = config.developerId;
  values.force_update = config.forceUpdate;
  // The stored sign-in values are cleared only when signOut is set; otherwise they stay as they
  // were.
  if (config.signOut) {
    values.deveoper_name.clear();
    values.access_token.clear();
    values.refresh_token.clear();
    values.access_token_end_time = 0;
  }
}

}  // namespace devbench
