/*
 * Implements the vault document kept as raw ordered JSON and the live record-list views over it.
 * The document's helpers look up lists and deletion arrays through keysOf, treating a list that is
 * missing or of the wrong type as absent when reading and as a Failure when writing. RecordList
 * holds only a weak pointer and locks it for the duration of each read.
 */
#include "vault/VaultDocument.h"

#include "crypto/CryptoFailures.h"
#include "crypto/SecretBytes.h"
#include "vault/JsonText.h"

#include <algorithm>
#include <vector>

namespace velnor {

using Json = nlohmann::ordered_json;

// Reached after the switch only for a value outside the enum, which then reads as hosts.
RecordKindKeys keysOf(RecordKind kind) noexcept {
    switch (kind) {
    case RecordKind::Host:
        return {"hosts", "hosts"};
    case RecordKind::SshKey:
        return {"sshKeys", "sshKeys"};
    case RecordKind::Snip:
        return {"savedSnips", "snips"};
    }
    return {"hosts", "hosts"};
}

// A missing, non-string or non-object id gives nullopt; a numeric id 5, for instance, does not
// match the text "5".
std::optional<QString> recordId(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find("id");
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

VaultDocument VaultDocument::createNew(qint64 nowMs) {
    Json json = Json::object();
    json["hosts"] = Json::array();
    json["savedSnips"] = Json::array();
    json["sshKeys"] = Json::array();
    json["deletedIds"] = {
        {"sshKeys", Json::array()}, {"hosts", Json::array()}, {"snips", Json::array()}};
    json["settings"] = {{"defaultTerminalTheme", "dark"}, {"autoConnectTimeout", 30}};
    json["createdAt"] = nowMs;
    return VaultDocument(std::move(json));
}

VaultDocument VaultDocument::fromJson(Json json) {
    if (!json.is_object())
        throw FormatFailure(QStringLiteral("Vault document is not a JSON object"));
    return VaultDocument(std::move(json));
}

VaultDocument VaultDocument::parse(std::string_view jsonText) {
    return fromJson(parseJsonText(jsonText));
}

std::string VaultDocument::toCompactJson() const {
    // Strings from a damaged or foreign document may hold invalid UTF-8; replace
    // rather than refuse to save the user's vault.
    return m_json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* VaultDocument::list(RecordKind kind) const {
    const auto it = m_json.find(keysOf(kind).list);
    return it != m_json.end() && it->is_array() ? &*it : nullptr;
}

// Unlike list(), this refuses a damaged list, so that a change is never silently applied to
// nothing.
Json& VaultDocument::mutableList(RecordKind kind) {
    const char* key = keysOf(kind).list;
    const auto it = m_json.find(key);
    if (it == m_json.end() || !it->is_array())
        throw Failure(QStringLiteral("Vault document has no list \"%1\"").arg(key));
    return *it;
}

void VaultDocument::recordDeletion(RecordKind kind, const QString& id) {
    auto deleted = m_json.find("deletedIds");
    if (deleted == m_json.end()) {
        m_json["deletedIds"] = {
            {"sshKeys", Json::array()}, {"hosts", Json::array()}, {"snips", Json::array()}};
        // Looked up again after the insertion, so the iterator points at the new entry.
        deleted = m_json.find("deletedIds");
    }
    if (!deleted->is_object())
        throw Failure(QStringLiteral("Vault document has a damaged \"deletedIds\""));
    // operator[] inserts null for a missing category, which the next step turns into an empty
    // array.
    Json& ids = (*deleted)[keysOf(kind).deletedIds];
    if (ids.is_null())
        ids = Json::array();
    if (!ids.is_array())
        throw Failure(QStringLiteral("Vault document has a damaged \"deletedIds\""));
    const std::string text = id.toStdString();
    // A linear scan keeps each id at most once.
    if (std::find(ids.begin(), ids.end(), Json(text)) == ids.end())
        ids.push_back(text);
}

// Only pointers to values are collected, and the walk never changes the tree's shape, so they stay
// valid until the reset at the end.
void VaultDocument::wipe() noexcept {
    // Iteratively, so that wiping cannot overflow the stack whatever the nesting.
    std::vector<Json*> pending{&m_json};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            cleanse(value->get_ref<std::string&>());
        } else if (value->is_structured()) {
            for (auto& child : *value)
                pending.push_back(&child);
        }
    }
    m_json = Json::object();
}

qsizetype RecordList::size() const {
    // The locked pointer keeps the document alive while the list pointer is read, even if the
    // vault locks meanwhile.
    std::shared_ptr<const VaultDocument> keepAlive;
    const Json* list = current(keepAlive);
    return list ? static_cast<qsizetype>(list->size()) : 0;
}

Json RecordList::at(qsizetype index) const {
    std::shared_ptr<const VaultDocument> keepAlive;
    const Json* list = current(keepAlive);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return Json();
    // Returned by value, so the caller's copy outlives the lock.
    return (*list)[static_cast<std::size_t>(index)];
}

Json RecordList::toJson() const {
    std::shared_ptr<const VaultDocument> keepAlive;
    const Json* list = current(keepAlive);
    return list ? *list : Json::array();
}

const Json* RecordList::current(std::shared_ptr<const VaultDocument>& keepAlive) const {
    // Fails once the last owner has released the document, so every reader then sees nullptr and
    // reads as empty.
    keepAlive = m_document.lock();
    return keepAlive ? keepAlive->list(m_kind) : nullptr;
}

} // namespace velnor
