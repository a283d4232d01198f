#pragma once

#include "api/ApiContext.h"
#include "api/Json.h"

#include <httplib.h>

namespace velnor::accountd {

// One function per resource; AccountServer calls each once at start.
void registerAccountRoutes(httplib::Server& server, ApiContext& context);
void registerTokenRoutes(httplib::Server& server, ApiContext& context);
void registerSessionRoutes(httplib::Server& server, ApiContext& context);
void registerVaultRoutes(httplib::Server& server, ApiContext& context);
void registerHealthRoutes(httplib::Server& server, ApiContext& context);

// Opens a device session for a verified account from the request's
// `device_info` and answers `token`, `refresh_token` and `user`.
Json openDeviceSession(ApiContext& context, const Account& account, const Json& body);

// The per-address request limit of the sign-in family of routes.
void limitAuthRequests(const httplib::Request& request, ApiContext& context);

} // namespace velnor::accountd
