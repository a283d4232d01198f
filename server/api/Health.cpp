#include "ApiError.h"
#include "api/Routes.h"

namespace velnor::accountd {

void registerHealthRoutes(httplib::Server& server, ApiContext& context) {
    // For load balancers: healthy means this instance can reach its database.
    server.Get("/healthz", [&](const httplib::Request&, httplib::Response& response) {
        if (!context.store.ping())
            throw ApiError(503, "Database unavailable");
        reply(response, {{"status", "ok"}, {"database", context.store.engineName()}});
    });
}

} // namespace velnor::accountd
