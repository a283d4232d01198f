#pragma once

#include "account/CredentialStore.h"

namespace velnor {

// The credential store on the desktop's Secret Service (GNOME Keyring, KWallet,
// KeePassXC) through QtKeychain. The plaintext fallback stays off: without a
// keyring the operations fail with a message that says so, rather than writing
// tokens to a file in clear.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Velnor"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;
    QCoro::Task<> removeAll() override;

private:
    QCoro::Task<> remove(QString key);

    QString m_service;
};

} // namespace velnor
