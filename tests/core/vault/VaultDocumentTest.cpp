/*
 * Tests VaultDocument's parsing, compact serialization, deletion records and list access, plus the
 * JSON text depth limit. Each test builds a document from literal text or createNew. It then
 * checks the exact compact output, the JSON under one key, or which exception type a bad input or
 * a mistyped list raises. Whole strings are compared, so a reordered key or a default that got
 * filled in fails the test, not just a wrong value.
 */
#include "vault/VaultDocument.h"

#include "crypto/CryptoFailures.h"
#include "vault/JsonText.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

TEST(VaultDocument, NewVaultHasTheSixTopLevelKeysInOrder) {
    // createNew takes the creation time in milliseconds. The expected text pins both the top-level
    // key order and the order inside deletedIds (sshKeys, hosts, snips), which differs from the
    // order of the lists themselves.
    EXPECT_EQ(VaultDocument::createNew(1700000000000).toCompactJson(),
              R"({"hosts":[],"savedSnips":[],"sshKeys":[],)"
              R"("deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},)"
              R"("settings":{"defaultTerminalTheme":"dark","autoConnectTimeout":30},)"
              R"("createdAt":1700000000000})");
}

// A document from a newer client, with keys in an unusual order, unknown keys at
// every level, a host without `password` and a snip without `updatedAt`, must
// come back byte for byte.
TEST(VaultDocument, RoundTripKeepsUnknownKeysOrderAndAbsentKeys) {
    const std::string text =
        R"({"settings":{"autoConnectTimeout":30,"fontSize":14},"futureList":[1,{"a":null}],)"
        R"("hosts":[{"id":"1","name":"web","sshKeyId":"7","tags":["x"],"port":2222}],)"
        R"("savedSnips":[{"description":"d","command":"ls","createdAt":5,"id":"9"}],)"
        R"("sshKeys":[{"title":"k","passphrase":"","id":"7","zz":1.5}],"createdAt":1})";
    // Comparing the compact output with the input string checks that parse followed by
    // toCompactJson does not reorder keys, drop unknown ones or add defaults such as deletedIds.
    EXPECT_EQ(VaultDocument::parse(text).toCompactJson(), text);
}

TEST(VaultDocument, RecordsEachDeletionOnceAndCreatesDeletedIdsWhenMissing) {
    VaultDocument document = VaultDocument::parse(R"({"hosts":[],"savedSnips":[],"sshKeys":[]})");
    document.recordDeletion(RecordKind::Snip, QStringLiteral("42"));
    // The second identical call adds nothing, so "42" appears once. This document had no
    // deletedIds, and recording into it creates all three arrays in their fixed order.
    document.recordDeletion(RecordKind::Snip, QStringLiteral("42"));
    document.recordDeletion(RecordKind::SshKey, QStringLiteral("7"));
    EXPECT_EQ(document.json()["deletedIds"].dump(),
              R"({"sshKeys":["7"],"hosts":[],"snips":["42"]})");

    // deletedIds.hosts exists but is a string, so recordDeletion throws Failure instead of
    // replacing it with an array.
    VaultDocument damaged = VaultDocument::parse(R"({"deletedIds":{"hosts":"oops"}})");
    EXPECT_THROW(damaged.recordDeletion(RecordKind::Host, QStringLiteral("1")), Failure);
}

TEST(VaultDocument, MissingOrMistypedListsReadAsAbsentAndRefuseChanges) {
    VaultDocument document = VaultDocument::parse(R"({"hosts":{"not":"a list"}})");
    // list returns nullptr when the key has the wrong type (hosts is an object) and also when it
    // is absent (savedSnips). mutableList throws instead of creating or overwriting the list.
    EXPECT_EQ(document.list(RecordKind::Host), nullptr);
    EXPECT_EQ(document.list(RecordKind::Snip), nullptr);
    EXPECT_THROW(document.mutableList(RecordKind::Host), Failure);
}

// Text from disk or the network: every bad shape is a clean FormatFailure.
TEST(VaultDocument, HostileTextFailsCleanly) {
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "vault"},
        {"truncated", R"({"hosts":[{"id":"1")"},
        {"not an object", "[1,2,3]"},
        {"a bare string", R"("hosts")"},
        {"invalid UTF-8 in a string", "{\"a\":\"\xff\"}"},
        {"nested a million deep", std::string(1'000'000, '[') + std::string(1'000'000, ']')},
        {"objects nested past the limit",
         [] {
             std::string deep;
             // Runs kMaxJsonDepth + 1 times, so the object nesting is one level past the limit,
             // and it is closed with the same number of braces.
             for (int i = 0; i <= kMaxJsonDepth; ++i)
                 deep += R"({"a":)";
             return deep + "1" + std::string(kMaxJsonDepth + 1, '}');
         }()},
    };
    // Each case must raise FormatFailure specifically; c.why names the failing case in the test
    // output.
    for (const auto& c : cases)
        EXPECT_THROW(VaultDocument::parse(c.text), FormatFailure) << c.why;

    // Real documents nest four or five levels; anything up to the limit is fine.
    std::string nested = std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
    // An outer object plus kMaxJsonDepth - 1 arrays makes exactly kMaxJsonDepth levels. That is
    // the accepted side of the boundary, paired with the one-past case above.
    EXPECT_NO_THROW(parseJsonText(R"({"a":)" + nested + "}"));
}

} // namespace
} // namespace velnor
