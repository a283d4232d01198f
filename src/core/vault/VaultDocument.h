#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velnor {

// The three record lists of a vault and the deletion array each is paired with.
// The snips list is `savedSnips` but its deletions are kept under `snips`.
enum class RecordKind { Host, SshKey, Snip };

struct RecordKindKeys {
    const char* list;       // key of the record list in the document
    const char* deletedIds; // key of its array inside `deletedIds`
};
RecordKindKeys keysOf(RecordKind kind) noexcept;

// In merge order: keys, hosts, snips.
inline constexpr RecordKind kAllRecordKinds[] = {RecordKind::SshKey, RecordKind::Host,
                                                 RecordKind::Snip};

// The record's `id` when it is a JSON string; records are matched by exact equality.
std::optional<QString> recordId(const nlohmann::ordered_json& record);

// The decrypted vault: a JSON object kept exactly as read, with unknown keys, key
// order and the absent-or-present distinction of optional keys (`password`,
// `sshKeyId`, `passphrase`, `updatedAt`) intact. Records are JSON objects read and
// written by key; there are no typed record classes on purpose, so that a record
// written by a newer client survives a round trip through this one.
class VaultDocument {
public:
    // hosts, savedSnips, sshKeys empty; deletedIds with three empty arrays; settings
    // with the defaults; createdAt = nowMs.
    static VaultDocument createNew(qint64 nowMs);

    // Throws FormatFailure unless the value is a JSON object.
    static VaultDocument fromJson(nlohmann::ordered_json json);
    // Parses JSON text with the size and depth guards of parseJsonText.
    static VaultDocument parse(std::string_view jsonText);

    VaultDocument() : m_json(nlohmann::ordered_json::object()) {}

    // Compact JSON (no added white space), UTF-8.
    std::string toCompactJson() const;

    nlohmann::ordered_json& json() noexcept { return m_json; }
    const nlohmann::ordered_json& json() const noexcept { return m_json; }

    // The record list of a kind, or nullptr when the key is missing or not an array.
    const nlohmann::ordered_json* list(RecordKind kind) const;
    // The record list for changing; throws Failure when it is missing or not a list.
    nlohmann::ordered_json& mutableList(RecordKind kind);

    // Creates `deletedIds` (three empty arrays) and the kind's array if missing,
    // then adds the id unless it is already there. Throws Failure when an existing
    // `deletedIds` or its array has the wrong type.
    void recordDeletion(RecordKind kind, const QString& id);

    // Cleanses every string in the document (host passwords, private keys,
    // passphrases) and leaves it empty. Used when the vault locks.
    void wipe() noexcept;

private:
    explicit VaultDocument(nlohmann::ordered_json json) : m_json(std::move(json)) {}
    nlohmann::ordered_json m_json;
};

// A live, read-only view of one record list of the open vault. It reflects every
// later change to the document and reads as empty once the vault locks (it never
// keeps a locked vault's records alive). Records are handed out as copies.
class RecordList {
public:
    RecordList() = default;
    RecordList(std::weak_ptr<const VaultDocument> document, RecordKind kind)
        : m_document(std::move(document)), m_kind(kind) {}

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The record at index, or null JSON when the index is out of range.
    nlohmann::ordered_json at(qsizetype index) const;
    // A copy of the whole list as it is now (an empty array when locked or missing).
    nlohmann::ordered_json toJson() const;

private:
    const nlohmann::ordered_json* current(std::shared_ptr<const VaultDocument>& keepAlive) const;

    std::weak_ptr<const VaultDocument> m_document;
    RecordKind m_kind = RecordKind::Host;
};

} // namespace velnor
