#pragma once

#include "Failure.h"
#include "crypto/SecretBytes.h"
#include "vault/VaultDocument.h"
#include "vault/VaultEnvelope.h"
#include "vault/VaultFile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// Milliseconds since the Unix epoch; injected so tests control ids and timestamps.
using Clock = std::function<qint64()>;
Clock systemClock();

// The one owner of the open vault. While unlocked it holds the master password and
// the decrypted document; every change goes through an operation here, which first
// changes the document in memory and then saves the whole vault file.
//
// Every operation is synchronous and runs on the calling (UI) thread, key
// derivation included. A save is complete when the call returns, so saves are
// serialised by construction: the file always ends holding one complete envelope of
// the latest document, whatever order callers issue them in. The service is not
// thread-safe; call it from one thread only.
//
// Failures are velnor::Failure (or its subclasses) carrying the user-facing text:
// "Vault is locked", "Host not found", file-system messages, and the decryption
// failures of VaultCipher.
class VaultService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool unlockedState READ unlockedState NOTIFY unlockedStateChanged)

public:
    // vaultFolder holds vault.encrypted; it is created when the path is resolved.
    explicit VaultService(QString vaultFolder, Clock clock = systemClock(),
                          QObject* parent = nullptr);
    ~VaultService() override;

    // The process-wide instance, over <documents directory>/velnor. Created on first
    // use on the calling thread and kept until the program ends.
    static VaultService& instance();

    // --- Lifecycle -------------------------------------------------------------

    // Writes a new vault (new salt, empty document) over any existing file and
    // unlocks it. File-system failures pass through.
    void createVault(const QString& masterPassword);
    // True when the file decrypts with the password. Every failure (no file,
    // unreadable, hostile or damaged content, wrong password) answers false, changes
    // nothing and never writes the file.
    bool unlockVault(const QString& masterPassword);
    // Forgets (and wipes) the master password, derived key and document. Writes nothing.
    void lockVault();
    // Encrypts the open document with the file's own salt and replaces the file,
    // keeping its createdAt. Fails with "Vault is locked", or with a file-system
    // failure when the file has gone (a save never creates a vault).
    void saveVault();
    bool vaultExists();
    // Removes the file when it exists, then locks.
    void deleteVault();
    // <vault folder>/vault.encrypted; creates the folder when missing. Throws
    // Failure when no folder can be determined or created.
    QString getVaultFile();

    // Installs a vault copy (a cloud backup) as the local vault file and unlocks it,
    // but only after checking that masterPassword opens it: a mistyped password
    // answers false and leaves any existing local vault untouched. File-system
    // failures pass through.
    bool installVault(const VaultEnvelope& envelope, const QString& masterPassword);

    // --- State -----------------------------------------------------------------

    // True exactly when a master password and a document are held.
    bool isUnlocked() const noexcept;
    bool unlockedState() const noexcept { return m_unlockedState; }

    // Decrypts an encrypted text form with the held master password and the given
    // salt (a cloud copy's own salt). "Vault is locked" when no password is held;
    // otherwise the VaultCipher failures.
    QString decryptVaultData(const QString& encryptedData, const QString& salt);

    // The open document for an in-place merge, or nullptr while locked. Call
    // saveVault() afterwards to write it.
    VaultDocument* document() noexcept;
    // Replaces the open document in memory (after a merge made on a copy); the
    // record lists handed out earlier show the new content. "Vault is locked"
    // while locked. Does not save.
    void replaceDocument(VaultDocument document);

    // --- Records -----------------------------------------------------------------
    // Getters answer live views that read as empty while locked or when the list is
    // missing. Changing operations fail with "Vault is locked" while locked; a
    // change stays in memory even when the following save fails.

    RecordList getHosts() const;
    // Appends the record as it is (the host editor has set its id).
    void addHost(nlohmann::ordered_json host);
    // Replaces, in place and as a whole, the first host with the record's id;
    // "Host not found" (nothing changed) when there is none.
    void updateHost(nlohmann::ordered_json host);
    void deleteHost(const QString& id);

    RecordList getSshKeys() const;
    // The key with that id, or nothing (also while locked).
    std::optional<nlohmann::ordered_json> getSshKeyById(const QString& id) const;
    // Sets `id` (now in ms, decimal) when the record has none; answers the id.
    QString addSshKey(nlohmann::ordered_json key);
    void deleteSshKey(const QString& id);

    RecordList getSnips() const;
    QString addSnip(nlohmann::ordered_json snip);
    void deleteSnip(const QString& id);

signals:
    void unlockedStateChanged(bool unlocked);

private:
    VaultFile resolveVaultFile();
    void requireUnlocked() const;
    void setUnlockedState(bool unlocked);
    struct OpenedVault {
        VaultDocument document;
        SecretBytes key;
        QString salt;
    };
    // Decrypts and parses without touching the service's state; nothing on failure.
    static std::optional<OpenedVault> tryOpen(const VaultEnvelope& envelope,
                                              const SecretBytes& passwordUtf8);
    void holdOpenVault(SecretBytes passwordUtf8, OpenedVault opened);
    const SecretBytes& keyForSalt(const QString& salt);
    QString addRecord(RecordKind kind, nlohmann::ordered_json record);
    void deleteRecord(RecordKind kind, const QString& id);

    QString m_vaultFolder;
    Clock m_clock;
    std::optional<SecretBytes> m_masterPassword; // UTF-8
    std::shared_ptr<VaultDocument> m_document;
    // The key derived for the vault file's salt, so that a save costs no
    // derivation; wiped with the password on lock.
    QString m_cachedKeySalt;
    SecretBytes m_cachedKey;
    // The salt and createdAt of the file version this service last wrote or read.
    // A save needs both from the file it replaces; while the file on disk is still
    // that version, re-reading (and re-parsing megabytes) would only repeat them.
    struct KnownFile {
        FileStamp stamp;
        QString salt;
        nlohmann::ordered_json createdAt;
    };
    std::optional<KnownFile> m_knownFile;
    void rememberFile(const VaultFile& file, const VaultEnvelope& envelope);
    VaultEnvelope currentEnvelopeHeader(const VaultFile& file);
    bool m_unlockedState = false;
};

} // namespace velnor
