#include "platform/program_module.h"

#include <dlfcn.h>

namespace devbench::platform {
namespace {

// dlerror's reason, which it gives once; `otherwise` when it has none.
std::string LoadFailure(std::string otherwise) {
  const char* reason = dlerror();
  return reason != nullptr ? std::string(reason) : otherwise;
}

}  // namespace

ModuleEntry LoadModuleEntry(const std::filesystem::path& file, const char* name,
                            std::string& failure) {
  if (!file.is_absolute()) {
    failure = file.string() + ": not an absolute path";
    return nullptr;
  }
  // RTLD_LAZY binds each function at its first call, as the system does for an executable's own
  // libraries; RTLD_LOCAL keeps the module's symbols out of the way of anything loaded later.
  void* module = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) {
    failure = LoadFailure(file.string() + ": cannot be loaded");
    return nullptr;
  }
  void* entry = dlsym(module, name);
  if (entry == nullptr) {
    failure = LoadFailure(file.string() + ": no " + name);
    return nullptr;
  }
  return reinterpret_cast<ModuleEntry>(entry);
}

}  // namespace devbench::platform
