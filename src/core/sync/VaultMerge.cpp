/*
 * Merges a cloud vault document into the local one, one record list at a time. It first builds,
 * for each category, the union of both sides' deletion arrays. Then, for each list, it indexes
 * both sides by id while dropping deleted ids, picks for each id the side with the later merge
 * time, and builds a new array: local records are moved in and cloud records are copied. Every
 * check for a list runs before its first move. The merged deletion object is written into the
 * local document last.
 */
#include "sync/VaultMerge.h"

#include "account/TypeFailure.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

// Pairs a record list key with the key of its deletion array; the two differ only for snips, whose
// list is `savedSnips` and whose deletions live under `snips`.
struct Category {
    const char* listKey;
    const char* deletedKey;
};

// The record lists and their deletion arrays, in the order they are merged.
constexpr std::array<Category, 3> kCategories{{
    {"sshKeys", "sshKeys"},
    {"hosts", "hosts"},
    {"savedSnips", "snips"},
}};

// A function-local static, so the reference returned for an absent array stays valid for as long
// as callers hold it.
const Json& emptyArray() {
    static const Json empty = Json::array();
    return empty;
}

// A member of `object` that may be absent or null; both read as "not there".
const Json* optionalMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// An absent or null member reads as an empty array, and any other non-array value throws. `what`
// only names the value in the message, e.g. "a deletion record is not a list".
const Json& arrayMember(const Json& object, const char* key, const char* what) {
    const Json* value = optionalMember(object, key);
    if (!value)
        return emptyArray();
    if (!value->is_array())
        throw TypeFailure(QStringLiteral("%1 is not a list").arg(QLatin1String(what)));
    return *value;
}

// The document's deletion records, or nullptr when it has none.
const Json* deletedIdsOf(const Json& document) {
    const Json* deleted = optionalMember(document, "deletedIds");
    if (deleted && !deleted->is_object())
        throw TypeFailure(QStringLiteral("deletedIds is not an object"));
    return deleted;
}

// With no `deletedIds` object at all, every category reads as having no deletions.
const Json& deletionArray(const Json* deletedIds, const char* key) {
    return deletedIds ? arrayMember(*deletedIds, key, "a deletion record") : emptyArray();
}

// A merge time is a JSON integer; unsigned values beyond the signed range are kept
// apart so that comparisons stay exact.
struct MergeTime {
    bool huge = false;
    std::int64_t value = 0;
    std::uint64_t hugeValue = 0;

    // Any huge time sorts after every signed time, so 2^63 is later than INT64_MAX, and negative
    // signed times sort before 0.
    bool operator<(const MergeTime& other) const {
        if (huge != other.huge)
            return other.huge;
        return huge ? hugeValue < other.hugeValue : value < other.value;
    }
};

// nlohmann stores non-negative integers as unsigned. Values up to INT64_MAX move into the signed
// field, and larger ones go to `hugeValue`. Floats, strings and booleans throw.
MergeTime integerTime(const Json& value, const char* key) {
    if (value.is_number_unsigned()) {
        auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(INT64_MAX))
            return {true, 0, raw};
        return {false, static_cast<std::int64_t>(raw), 0};
    }
    if (value.is_number_integer())
        return {false, value.get<std::int64_t>(), 0};
    throw TypeFailure(QStringLiteral("%1 is not an integer").arg(QLatin1String(key)));
}

// `updatedAt` decides whenever it is present, even when `createdAt` is larger. A null time counts
// as absent, and a record with neither time gets time 0.
MergeTime mergeTimeOf(const Json& record) {
    if (const Json* updated = optionalMember(record, "updatedAt"))
        return integerTime(*updated, "updatedAt");
    if (const Json* created = optionalMember(record, "createdAt"))
        return integerTime(*created, "createdAt");
    return {};
}

// One side's records keyed by id: the first occurrence fixes the position, the
// last one the content. Ids are views into the lists, which stay unchanged while
// the index is in use.
struct RecordIndex {
    std::vector<std::string_view> order;
    std::unordered_map<std::string_view, std::size_t> byId; // id -> position in list
};

// Each record's id is checked before the deletion test, so a malformed record throws even when its
// id is deleted. For example, [a@0, b@1, a@2] gives order [a, b] with a at position 2.
RecordIndex indexRecords(const Json& list, const std::unordered_set<std::string_view>& deleted) {
    RecordIndex index;
    index.byId.reserve(list.size());
    index.order.reserve(list.size());
    for (std::size_t position = 0; position < list.size(); ++position) {
        const Json& record = list[position];
        if (!record.is_object())
            throw TypeFailure(QStringLiteral("a vault record is not an object"));
        auto id = record.find("id");
        if (id == record.end() || !id->is_string())
            throw TypeFailure(QStringLiteral("a vault record has no text id"));
        const std::string_view key = id->get_ref<const std::string&>();
        if (deleted.count(key))
            continue;
        auto [slot, inserted] = index.byId.try_emplace(key, position);
        if (inserted)
            index.order.push_back(key);
        else
            slot->second = position;
    }
    return index;
}

// Every check (ids, and the times of records both sides hold) runs before the
// first record is moved out of `localList`, so a failure leaves it whole.
Json mergeRecords(Json& localList, const Json& cloudList, const Json& mergedDeleted) {
    // The views point into the strings of `mergedDeleted`, which the caller keeps alive for the
    // whole call. Every entry is text, because _mergeDeletedIds refused anything else.
    std::unordered_set<std::string_view> deleted;
    deleted.reserve(mergedDeleted.size());
    for (const Json& id : mergedDeleted)
        deleted.insert(id.get_ref<const std::string&>());

    // Both sides are indexed, and may throw, before anything is moved.
    const RecordIndex local = indexRecords(localList, deleted);
    const RecordIndex cloud = indexRecords(cloudList, deleted);

    struct Choice {
        bool fromCloud;
        std::size_t position;
    };
    std::vector<Choice> choices;
    choices.reserve(local.order.size() + cloud.order.size());
    // Local order comes first. The cloud record replaces the local one only when its time is
    // strictly later, so equal times keep the local record; mergeTimeOf can still throw here,
    // before any move.
    for (std::string_view id : local.order) {
        const std::size_t mine = local.byId.at(id);
        auto theirs = cloud.byId.find(id);
        if (theirs != cloud.byId.end() &&
            mergeTimeOf(localList[mine]) < mergeTimeOf(cloudList[theirs->second]))
            choices.push_back({true, theirs->second});
        else
            choices.push_back({false, mine});
    }
    // Ids held only by the cloud are appended after all local ids, in cloud order.
    for (std::string_view id : cloud.order) {
        if (!local.byId.count(id))
            choices.push_back({true, cloud.byId.at(id)});
    }

    // Each chosen local position is distinct, so each local record is moved at most once. The
    // moved-from entries of `localList` are left behind, and the caller overwrites the list.
    Json merged = Json::array();
    auto& records = merged.get_ref<Json::array_t&>();
    records.reserve(choices.size());
    for (const Choice& choice : choices)
        records.push_back(choice.fromCloud ? cloudList[choice.position]
                                           : std::move(localList[choice.position]));
    return merged;
}

} // namespace

// Drops duplicates within a side as well as across sides. For example, local ["a","b","a"] with
// cloud ["b","c"] gives ["a","b","c"].
Json _mergeDeletedIds(const Json& local, const Json& cloud) {
    Json merged = Json::array();
    std::unordered_set<std::string> seen;
    for (const Json* side : {&local, &cloud}) {
        if (side->is_null())
            continue;
        if (!side->is_array())
            throw TypeFailure(QStringLiteral("a deletion record is not a list"));
        for (const Json& id : *side) {
            if (!id.is_string())
                throw TypeFailure(QStringLiteral("a deleted id is not text"));
            if (seen.insert(id.get<std::string>()).second)
                merged.push_back(id);
        }
    }
    return merged;
}

void _mergeVaults(Json& local, const Json& cloud) {
    if (!local.is_object() || !cloud.is_object())
        throw TypeFailure(QStringLiteral("a vault document is not an object"));
    // An existing `deletedIds` that is not an object is not replaced here; deletedIdsOf throws for
    // it.
    if (!optionalMember(local, "deletedIds"))
        local["deletedIds"] =
            Json{{"sshKeys", Json::array()}, {"hosts", Json::array()}, {"snips", Json::array()}};

    const Json* localDeleted = deletedIdsOf(local);
    const Json* cloudDeleted = deletedIdsOf(cloud);
    // Built apart from `local`, so a failing list leaves the local `deletedIds` as it was.
    Json mergedDeleted = Json::object();
    for (const Category& category : kCategories) {
        mergedDeleted[category.deletedKey] =
            _mergeDeletedIds(deletionArray(localDeleted, category.deletedKey),
                             deletionArray(cloudDeleted, category.deletedKey));
    }

    for (const Category& category : kCategories) {
        const Json& cloudList = arrayMember(cloud, category.listKey, category.listKey);
        // arrayMember throws first for a local list that is not an array. An absent, null or empty
        // local list is served by a fresh mutable array, because the shared empty array is const
        // and cannot be moved from.
        Json absent = Json::array();
        Json& localList = arrayMember(local, category.listKey, category.listKey).empty()
                              ? absent
                              : local[category.listKey];
        Json merged = mergeRecords(localList, cloudList, mergedDeleted[category.deletedKey]);
        // This also adds the list key to a local document that lacked it; ordered_json appends a
        // new key at the end.
        local[category.listKey] = std::move(merged);
    }
    // Replaces the whole local `deletedIds`, so it afterwards holds only the three category keys.
    local["deletedIds"] = std::move(mergedDeleted);
}

} // namespace velnor
