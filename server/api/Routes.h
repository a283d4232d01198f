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

// What a client tells about itself in `device_info`; read before any other
// work so a malformed one is refused up front.
struct DeviceFacts {
    std::string id, name, type, osVersion, appVersion;
};
DeviceFacts readDeviceInfo(const Json& body);

// Opens a device session for a verified account and answers `token`,
// `refresh_token` and `user`.
Json openDeviceSession(ApiContext& context, const Account& account, const DeviceFacts& device);

// The per-address request limit of the sign-in family of routes.
void limitAuthRequests(const httplib::Request& request, ApiContext& context);

} // namespace velnor::accountd
