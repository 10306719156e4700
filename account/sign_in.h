#pragma once

#include <optional>
#include <string>

#include "account/cloud_account.h"

namespace devbench {

// The source text of the first problem with what the developer typed, or nullopt when the
// input may be sent. Texts are shown through the translation table.
std::optional<std::string> CheckLoginInput(const std::string& name, const std::string& password);

// A sign-in with name and password: token, then developer identifier. On success `identity`
// holds all five values. When the account belongs to another developer than the installed SDK,
// the result is ResultDeveloperChanged. Nothing is stored: a sign-in may still be abandoned.
ResultCode SignIn(const CloudAccount& account, const std::string& name, const std::string& password,
                  DeveloperIdentity& identity);

// Called where a sign-in's result is delivered, never for an abandoned one. An account of another
// developer than the installed SDK's makes every later check offer the update (force_update),
// before the user decides whether to keep the new identity and whatever the answer.
void DeliverSignInResult(CConfigStore& store, ResultCode result);

// The source text the login dialog shows for a sign-in result (empty for success).
std::string SignInResultText(ResultCode result);

}  // namespace devbench
