#include "account/sign_in.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

// Names are only checked for a plausible length: e-mail addresses and telephone numbers both pass,
// and the service decides the rest. The length is counted as the Chinese code page of the
// developers' Windows machines counts it (two bytes for every non-ASCII character), so a name
// accepted there is accepted here.
bool IsPlausibleLoginName(const std::string& name) {
  std::size_t width = 0;
  for (unsigned char c : name) {
    if (c < 0x80) {
      width += 1;
    } else if ((c & 0xC0) != 0x80) {
      width += 2;
    }
  }
  return width >= 5 && width <= 64;
}

}  // namespace

std::optional<std::string> CheckLoginInput(const std::string& name, const std::string& password) {
  if (name.empty()) return "请输入用户名";
  if (password.empty()) return "请输入密码";
  if (password.find(' ') != std::string::npos) return "密码中不可包含空格";
  if (!IsPlausibleLoginName(name)) return "用户名格式不正确，请填写有效邮箱或手机号";
  return std::nullopt;
}

ResultCode SignIn(const CloudAccount& account, const std::string& name, const std::string& password,
                  DeveloperIdentity& identity) {
  identity.name = name;
  if (ResultCode r = account.RequestToken(name, password, identity); r != ResultOk) return r;

  const std::string installedFor = account.Store().GetDeveloperId();
  if (ResultCode r = account.QueryDeveloperId(identity.accessToken, identity); r != ResultOk) {
    return r == ResultAccessDenied ? ResultAccessDenied : ResultDeveloperIdFailed;
  }
  if (!installedFor.empty() && !EqualsIgnoringCase(installedFor, identity.id)) {
    return ResultDeveloperChanged;
  }
  return ResultOk;
}

void DeliverSignInResult(CConfigStore& store, ResultCode result) {
  if (result == ResultDeveloperChanged) store.Modify([](ConfigValues& v) { v.force_update = 1; });
}

std::string SignInResultText(ResultCode result) {
  switch (result) {
    case ResultOk:
      return {};
    case ResultHostUnresolved:
      return "网络错误";
    case ResultConnectFailed:
      return "网络超时";
    case ResultInvalidGrant:
      return "用户不存在或密码错误";
    case ResultAccessDenied:
      return "开发者账号不存在";
    case ResultDeveloperIdFailed:
      return "账户登录成功，但获取开发者ID失败";
    case ResultDeveloperChanged:
      return "检测到登录账户所属开发者ID与旧的不一样";
    default:
      return "登录失败";
  }
}

}  // namespace devbench
