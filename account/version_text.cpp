#include "account/version_text.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

namespace devbench {

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += " " DEVBENCH_VERSION "\ncommit " DEVBENCH_COMMIT "\nlibcurl ";
  // The libraries loaded now, which may be newer than the headers we were built with.
  text += curl_version_info(CURLVERSION_NOW)->version;
  text += "\n";
  text += OpenSSL_version(OPENSSL_VERSION);
  text += "\n";
  return text;
}

}  // namespace devbench
