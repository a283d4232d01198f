/*
 * Routes for storing, fetching and deleting an account's encrypted vault. Each route is gated by
 * authenticate and acts on the caller's own account id. Upload validates the body and lets the
 * store stamp the copy with this service's time. Download writes the JSON reply by hand, using
 * appendJsonString for the two text fields.
 */
#include "ApiError.h"
#include "api/AuthGuard.h"
#include "api/Routes.h"

namespace velnor::accountd {

void registerVaultRoutes(httplib::Server& server, ApiContext& context) {
    server.Post("/sync/upload", [&](const httplib::Request& request, httplib::Response& response) {
        const Caller caller = authenticate(request, context);
        // The larger upload limit applies here. The same bound caps encryptedData, so that field
        // is limited only by the body size.
        const Json body = parseBody(request, kUploadBodyLimit);
        const std::string& data = requireText(body, "encryptedData", kUploadBodyLimit);
        const std::string& salt = requireText(body, "salt", 1024);
        const std::int64_t version = requireInteger(body, "version");
        // Version may be any 64-bit integer, negative values included. Only the data and the salt
        // must be non-empty.
        if (data.empty() || salt.empty())
            throw ApiError(400, "The vault upload needs non-empty \"encryptedData\" and \"salt\"");
        // The service's own clock stamps the copy; the client's times are not trusted.
        const VaultTimes stored =
            context.store.putVault(caller.account.id, data, salt, version, context.clock.nowMs());
        reply(response, {{"message", "Vault uploaded"},
                         {"createdAt", stored.createdAt},
                         {"lastModified", stored.lastModified}});
    });

    server.Get("/sync/download", [&](const httplib::Request& request, httplib::Response& response) {
        const Caller caller = authenticate(request, context);
        const auto vault = context.store.vaultOf(caller.account.id);
        if (!vault)
            throw ApiError(404, "No cloud vault found for this account");
        // Written by hand rather than through a JSON value: the vault is up to
        // 16 MiB and would otherwise be copied twice more and walked character
        // by character.
        std::string text;
        // The 128 extra bytes leave room for the fixed keys, the quotes and the three numbers in
        // the usual case, so the text rarely has to grow past its first allocation.
        text.reserve(vault->encryptedData.size() + vault->salt.size() + 128);
        text.append("{\"encryptedData\":");
        appendJsonString(text, vault->encryptedData);
        text.append(",\"salt\":");
        appendJsonString(text, vault->salt);
        text.append(",\"version\":" + std::to_string(vault->version) +
                    ",\"createdAt\":" + std::to_string(vault->createdAt) +
                    ",\"lastModified\":" + std::to_string(vault->lastModified) + "}");
        response.status = 200;
        // Moving the text into the body keeps the large vault from being copied again. Because
        // set_content is not used, the content type is set as a header afterwards.
        response.body = std::move(text);
        response.set_header("Content-Type", "application/json");
    });

    server.Delete("/sync/forgot-master-password",
                  [&](const httplib::Request& request, httplib::Response& response) {
                      const Caller caller = authenticate(request, context);
                      // A false result from the store, meaning there was nothing to delete,
                      // becomes a 404.
                      if (!context.store.deleteVault(caller.account.id))
                          throw ApiError(404, "There is no cloud vault to delete");
                      reply(response, {{"message", "Cloud vault deleted"}});
                  });
}

} // namespace velnor::accountd
