/*
 * Owns the unlocked vault state, the master password, a cached derived key and a shared decrypted
 * document, and turns each change into an in-memory edit followed by a full save. Create, unlock
 * and install all end in holdOpenVault, which wipes what was held and installs the new password,
 * key and document. saveVault seals the document with the salt and createdAt of the file it
 * replaces. Those come from the remembered KnownFile when the file's stamp still matches, and
 * otherwise from re-reading the file. Record operations check the unlocked state, edit a record
 * list of the shared document and then save; lockVault wipes and drops everything.
 */
#include "vault/VaultService.h"

#include "Failure.h"
#include "crypto/VaultCipher.h"
#include "vault/VaultCodec.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace velnor {

using Json = nlohmann::ordered_json;

namespace {

const QString kVaultLocked = QStringLiteral("Vault is locked");

} // namespace

Clock systemClock() {
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

VaultService::VaultService(QString vaultFolder, Clock clock, QObject* parent)
    : QObject(parent), m_vaultFolder(std::move(vaultFolder)), m_clock(std::move(clock)) {}

VaultService::~VaultService() {
    // Locking on destruction wipes the password, key and decrypted document before the memory is
    // released.
    lockVault();
}

VaultService& VaultService::instance() {
    // An empty documents location is kept as is: resolving the vault file then
    // fails with a message instead of writing somewhere unexpected.
    static VaultService* service = [] {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The service is created once, on first call, and the pointer is never deleted.
        return new VaultService(documents.isEmpty() ? QString()
                                                    : documents + QStringLiteral("/velnor"));
    }();
    return *service;
}

// --- Lifecycle -------------------------------------------------------------------

QString VaultService::getVaultFile() {
    if (m_vaultFolder.isEmpty())
        throw Failure(QStringLiteral("The documents directory cannot be determined"));
    // mkpath also succeeds when the folder already exists, so the folder is created on demand by
    // every resolution.
    if (!QDir().mkpath(m_vaultFolder))
        throw Failure(QStringLiteral("Cannot create the vault folder %1").arg(m_vaultFolder));
    return m_vaultFolder + QLatin1Char('/') + QLatin1String(VaultFile::kFileName);
}

VaultFile VaultService::resolveVaultFile() {
    return VaultFile(getVaultFile());
}

void VaultService::createVault(const QString& masterPassword) {
    const qint64 now = m_clock();
    // All fallible steps (derivation, resolution, sealing, writing) run before holdOpenVault, so
    // if any throws, whatever vault was open before stays open.
    VaultDocument document = VaultDocument::createNew(now);
    SecretBytes password = SecretBytes::fromUtf8(masterPassword);

    const QString salt = VaultCipher::generateSalt();
    SecretBytes key = VaultCipher::deriveKey(password, salt);
    const VaultFile file = resolveVaultFile();
    const VaultEnvelope envelope = sealDocument(document, key, salt, now, now);
    file.writeEnvelope(envelope);
    // The stale-temporary sweep runs only after the new file is written.
    file.removeStaleTemporaries();
    rememberFile(file, envelope);

    holdOpenVault(std::move(password), {std::move(document), std::move(key), salt});
}

std::optional<VaultService::OpenedVault> VaultService::tryOpen(const VaultEnvelope& envelope,
                                                               const SecretBytes& passwordUtf8) {
    try {
        SecretBytes key = VaultCipher::deriveKey(passwordUtf8, envelope.salt);
        VaultDocument document = openDocument(envelope, key);
        return OpenedVault{std::move(document), std::move(key), envelope.salt};
    } catch (const std::exception&) { // wrong password and damaged data alike
        return std::nullopt;
    }
}

bool VaultService::unlockVault(const QString& masterPassword) {
    try {
        const VaultFile file = resolveVaultFile();
        if (!file.exists())
            return false;
        SecretBytes password = SecretBytes::fromUtf8(masterPassword);
        // The stamp is taken before reading so the read can be checked against it afterwards.
        const std::optional<FileStamp> before = file.stamp();
        const VaultEnvelope envelope = file.readEnvelope();
        std::optional<OpenedVault> opened = tryOpen(envelope, password);
        if (!opened)
            return false;
        holdOpenVault(std::move(password), std::move(*opened));
        file.removeStaleTemporaries();
        // The header is remembered only when the file did not change during the read; otherwise
        // the next save re-reads the file instead of trusting a salt from another version.
        if (before && before == file.stamp())
            rememberFile(file, envelope);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool VaultService::installVault(const VaultEnvelope& envelope, const QString& masterPassword) {
    SecretBytes password = SecretBytes::fromUtf8(masterPassword);
    // Decryption is tried before any write, so a mistyped password never touches the local file.
    std::optional<OpenedVault> opened = tryOpen(envelope, password);
    if (!opened)
        return false;
    const VaultFile file = resolveVaultFile();
    try {
        file.writeEnvelope(envelope);
    } catch (...) {
        // The decrypted document is wiped before the exception leaves, since the vault never
        // becomes open.
        opened->document.wipe();
        throw;
    }
    holdOpenVault(std::move(password), std::move(*opened));
    rememberFile(file, envelope);
    return true;
}

void VaultService::holdOpenVault(SecretBytes passwordUtf8, OpenedVault opened) {
    // Whatever was open before is wiped; the new vault takes its place.
    if (m_masterPassword)
        m_masterPassword->wipe();
    m_masterPassword = std::move(passwordUtf8);
    m_cachedKey = std::move(opened.key);
    m_cachedKeySalt = opened.salt;
    if (m_document) {
        m_document->wipe();
        *m_document = std::move(opened.document); // views handed out earlier follow
    } else {
        m_document = std::make_shared<VaultDocument>(std::move(opened.document));
    }
    setUnlockedState(true);
}

void VaultService::lockVault() {
    if (m_masterPassword)
        m_masterPassword->wipe();
    m_masterPassword.reset();
    if (m_document) {
        m_document->wipe();
        // Dropping the shared pointer is what makes record lists handed out earlier read as empty.
        m_document.reset(); // expires every RecordList handed out
    }
    m_cachedKey.wipe();
    m_cachedKeySalt.clear();
    m_knownFile.reset();
    setUnlockedState(false);
}

const SecretBytes& VaultService::keyForSalt(const QString& salt) {
    // Derivation runs only when no key is cached or the salt differs; a save against the same file
    // reuses the key derived at unlock or create.
    if (m_cachedKey.isEmpty() || m_cachedKeySalt != salt) {
        // Callers reach this only after requireUnlocked, which guarantees a held password.
        m_cachedKey = VaultCipher::deriveKey(*m_masterPassword, salt);
        m_cachedKeySalt = salt;
    }
    return m_cachedKey;
}

void VaultService::saveVault() {
    requireUnlocked();
    const VaultFile file = resolveVaultFile();
    // Salt and createdAt come from the file being replaced; a save never creates
    // a vault, so a vanished file is an error here.
    const VaultEnvelope current = currentEnvelopeHeader(file);
    // The new envelope keeps the salt and createdAt of the file being replaced and uses the
    // current clock time as the last argument.
    const VaultEnvelope next = sealDocument(*m_document, keyForSalt(current.salt), current.salt,
                                            current.createdAt, m_clock());
    file.writeEnvelope(next);
    // Remembering the stamp taken after the write lets the next save skip reading the file.
    rememberFile(file, next);
}

VaultEnvelope VaultService::currentEnvelopeHeader(const VaultFile& file) {
    // A vanished file has no stamp and so never matches; it falls through to readEnvelope, which
    // throws.
    if (m_knownFile && file.stamp() == m_knownFile->stamp) {
        // Only salt and createdAt are filled in, the two fields saveVault reads from the header.
        VaultEnvelope header;
        header.salt = m_knownFile->salt;
        header.createdAt = m_knownFile->createdAt;
        return header;
    }
    return file.readEnvelope();
}

void VaultService::rememberFile(const VaultFile& file, const VaultEnvelope& envelope) {
    if (const std::optional<FileStamp> stamp = file.stamp())
        m_knownFile = KnownFile{*stamp, envelope.salt, envelope.createdAt};
    else
        m_knownFile.reset();
}

bool VaultService::vaultExists() {
    return resolveVaultFile().exists();
}

void VaultService::deleteVault() {
    // If the removal throws, lockVault is skipped and the vault stays unlocked.
    resolveVaultFile().remove();
    lockVault(); // also forgets the remembered file
}

// --- State -----------------------------------------------------------------------

bool VaultService::isUnlocked() const noexcept {
    return m_masterPassword.has_value() && m_document != nullptr;
}

void VaultService::setUnlockedState(bool unlocked) {
    // The signal fires only on a real change; repeated locks or unlocks emit nothing.
    if (m_unlockedState == unlocked)
        return;
    m_unlockedState = unlocked;
    emit unlockedStateChanged(unlocked);
}

void VaultService::requireUnlocked() const {
    if (!isUnlocked())
        throw Failure(kVaultLocked);
}

QString VaultService::decryptVaultData(const QString& encryptedData, const QString& salt) {
    // Only the password is needed here, not an open document, because decryption uses the given
    // salt.
    if (!m_masterPassword)
        throw Failure(kVaultLocked);
    const SecretBytes plaintext = VaultCipher::decryptData(encryptedData, *m_masterPassword, salt);
    return QString::fromUtf8(reinterpret_cast<const char*>(plaintext.data()),
                             static_cast<qsizetype>(plaintext.size()));
}

VaultDocument* VaultService::document() noexcept {
    return isUnlocked() ? m_document.get() : nullptr;
}

void VaultService::replaceDocument(VaultDocument document) {
    requireUnlocked();
    // The old content is wiped before being overwritten, so no plaintext copy of it is left behind
    // in that object.
    m_document->wipe();
    *m_document = std::move(document);
}

// --- Records -----------------------------------------------------------------------

RecordList VaultService::getHosts() const {
    // The view is built even while locked; m_document is then null.
    return RecordList(m_document, RecordKind::Host);
}
RecordList VaultService::getSshKeys() const {
    return RecordList(m_document, RecordKind::SshKey);
}
RecordList VaultService::getSnips() const {
    return RecordList(m_document, RecordKind::Snip);
}

void VaultService::addHost(Json host) {
    requireUnlocked();
    m_document->mutableList(RecordKind::Host).push_back(std::move(host));
    saveVault();
}

void VaultService::updateHost(Json host) {
    requireUnlocked();
    Json& hosts = m_document->mutableList(RecordKind::Host);
    const std::optional<QString> id = recordId(host);
    // A host without an id yields nullopt, which matches nothing, so it ends in "Host not found".
    const auto match = std::find_if(hosts.begin(), hosts.end(), [&](const Json& stored) {
        return id && recordId(stored) == id;
    });
    if (match == hosts.end())
        throw Failure(QStringLiteral("Host not found"));
    *match = std::move(host);
    saveVault();
}

QString VaultService::addRecord(RecordKind kind, Json record) {
    requireUnlocked();
    Json& list = m_document->mutableList(kind);
    // The shape check happens before any change, so a rejected record leaves the document as it
    // was.
    if (!record.is_object())
        throw Failure(QStringLiteral("A vault record must be a JSON object"));
    if (!record.contains("id"))
        record["id"] = QString::number(m_clock()).toStdString();
    const std::optional<QString> id = recordId(record);
    list.push_back(std::move(record));
    saveVault();
    // The answer is empty when recordId yields nothing for the stored record.
    return id.value_or(QString());
}

QString VaultService::addSshKey(Json key) {
    return addRecord(RecordKind::SshKey, std::move(key));
}
QString VaultService::addSnip(Json snip) {
    return addRecord(RecordKind::Snip, std::move(snip));
}

void VaultService::deleteRecord(RecordKind kind, const QString& id) {
    requireUnlocked();
    Json& list = m_document->mutableList(kind);
    // Every record with the id is removed, duplicates included; no match removes nothing but still
    // records the deletion and saves.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Json& record) { return recordId(record) == id; }),
               list.end());
    m_document->recordDeletion(kind, id);
    saveVault();
}

void VaultService::deleteHost(const QString& id) {
    deleteRecord(RecordKind::Host, id);
}
void VaultService::deleteSshKey(const QString& id) {
    deleteRecord(RecordKind::SshKey, id);
}
void VaultService::deleteSnip(const QString& id) {
    deleteRecord(RecordKind::Snip, id);
}

std::optional<Json> VaultService::getSshKeyById(const QString& id) const {
    if (!isUnlocked())
        return std::nullopt;
    const Json* keys = m_document->list(RecordKind::SshKey);
    if (!keys)
        return std::nullopt;
    // The first record with the id is returned as a copy.
    for (const Json& key : *keys)
        if (recordId(key) == id)
            return key;
    return std::nullopt;
}

} // namespace velnor
