#pragma once

#include <QString>

namespace velnor {

class AuthService;
class SyncService;
class VaultService;

// The services the screens talk to. By default these are the process-wide
// instances; the app's start-up may install another set (an account service URL
// given in the environment) and tests install their own (a temporary vault folder,
// a loopback account service, an in-memory credential store). Controllers take the
// set that is current when they are created.
// A service left out of an installed set is the process-wide instance, resolved
// only when it is first used.
class AppServices {
public:
    AppServices() = default;
    AppServices(VaultService* vault, AuthService* auth, SyncService* sync)
        : m_vault(vault), m_auth(auth), m_sync(sync) {}

    VaultService& vault() const;
    AuthService& auth() const;
    SyncService& sync() const;

    static AppServices current();
    static void install(const AppServices& services);

private:
    VaultService* m_vault = nullptr;
    AuthService* m_auth = nullptr;
    SyncService* m_sync = nullptr;
};

} // namespace velnor
