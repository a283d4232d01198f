/*
 * Tests the in-place merge of a cloud vault document into a local one through _mergeVaults, and
 * the union of deletion lists through _mergeDeletedIds. Each table row gives local and cloud JSON
 * plus the exact local text expected afterwards. Rows marked as failing must also throw
 * TypeFailure. Together the rows fix which record wins on a shared id, where records land, how
 * deletions combine and apply, which keys are added, and what remains when a malformed record
 * stops the merge part way.
 */
#include "sync/VaultMerge.h"

#include "account/TypeFailure.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

// On a shared id, the cloud record wins only when its time is strictly greater: 11 over 10
// replaces the record in its local slot, while 7 against 7 keeps local. The time is updatedAt, or
// createdAt when updatedAt is absent or null, or 0 when neither exists. Values across the full
// unsigned 64-bit range compare exactly.
struct MergeCase {
    // Used as the test name, so it holds only letters, digits and underscores.
    const char* name;
    const char* local;
    // Cloud-only records follow the local ones in cloud order. Cloud keys outside the record lists
    // and deletedIds are ignored, and duplicate local ids keep the first position with the last
    // content.
    const char* cloud;
    // The local document after the merge; for failing cases, what is left of it.
    const char* expected;
    // When set, _mergeVaults must throw TypeFailure. This happens for a shared record with a
    // fractional time or a text createdAt, a record that is not an object or lacks a text id, or a
    // deleted id that is not text. The time of a one-sided record is never examined.
    bool fails = false;
};

// Documents carry only what each case is about; missing lists and deletion
// records must behave as empty.
const MergeCase kCases[] = {
    {"cloud_newer_replaces_in_local_position",
     R"({"hosts":[{"id":"1","v":"a","updatedAt":5},{"id":"2","v":"local","updatedAt":10}]})",
     R"({"hosts":[{"id":"2","v":"cloud","updatedAt":11}]})",
     R"({"hosts":[{"id":"1","v":"a","updatedAt":5},{"id":"2","v":"cloud","updatedAt":11}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"equal_times_keep_local", R"({"sshKeys":[{"id":"k","v":"local","updatedAt":7}]})",
     R"({"sshKeys":[{"id":"k","v":"cloud","updatedAt":7}]})",
     R"({"sshKeys":[{"id":"k","v":"local","updatedAt":7}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"hosts":[],"savedSnips":[]})"},
    {"local_created_at_beats_older_cloud_updated_at",
     R"({"hosts":[{"id":"h","v":"local","createdAt":20}]})",
     R"({"hosts":[{"id":"h","v":"cloud","createdAt":1,"updatedAt":19}]})",
     R"({"hosts":[{"id":"h","v":"local","createdAt":20}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"null_updated_at_falls_back_to_created_at",
     R"({"savedSnips":[{"id":"s","v":"local","createdAt":3,"updatedAt":null}]})",
     R"({"savedSnips":[{"id":"s","v":"cloud","createdAt":4}]})",
     R"({"savedSnips":[{"id":"s","v":"cloud","createdAt":4}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"hosts":[]})"},
    {"no_times_at_all_count_as_zero", R"({"savedSnips":[{"id":"s","v":"local"}]})",
     R"({"savedSnips":[{"id":"s","v":"cloud","createdAt":1}]})",
     R"({"savedSnips":[{"id":"s","v":"cloud","createdAt":1}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"hosts":[]})"},
    {"local_deletion_beats_newer_cloud_record",
     R"({"hosts":[],"deletedIds":{"sshKeys":[],"hosts":["h"],"snips":[]}})",
     R"({"hosts":[{"id":"h","updatedAt":999}]})",
     R"({"hosts":[],"deletedIds":{"sshKeys":[],"hosts":["h"],"snips":[]},
         "sshKeys":[],"savedSnips":[]})"},
    {"cloud_deletions_reach_local_without_deleted_ids",
     R"({"sshKeys":[{"id":"k1"},{"id":"k2"}],"savedSnips":[{"id":"s1"}]})",
     R"({"deletedIds":{"sshKeys":["k1"],"hosts":["x"],"snips":["s1"]}})",
     R"({"sshKeys":[{"id":"k2"}],"savedSnips":[],
         "deletedIds":{"sshKeys":["k1"],"hosts":["x"],"snips":["s1"]},"hosts":[]})"},
    {"cloud_only_records_follow_local_ones_in_cloud_order", R"({"hosts":[{"id":"b"},{"id":"a"}]})",
     R"({"hosts":[{"id":"d"},{"id":"a"},{"id":"c"}]})",
     R"({"hosts":[{"id":"b"},{"id":"a"},{"id":"d"},{"id":"c"}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"duplicate_id_keeps_first_position_and_last_content",
     R"({"hosts":[{"id":"a","n":1},{"id":"b"},{"id":"a","n":2}]})", R"({})",
     R"({"hosts":[{"id":"a","n":2},{"id":"b"}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"deletion_union_keeps_order_and_drops_repeats",
     R"({"deletedIds":{"sshKeys":["a","b","a"],"hosts":[],"snips":[]}})",
     R"({"deletedIds":{"sshKeys":["c","b","c"]}})",
     R"({"deletedIds":{"sshKeys":["a","b","c"],"hosts":[],"snips":[]},
         "sshKeys":[],"hosts":[],"savedSnips":[]})"},
    {"other_keys_stay_local_and_unknown_keys_survive",
     R"({"settings":{"theme":"dark"},"createdAt":1,"extra":{"x":1},
         "hosts":[{"id":"h","custom":[1,2],"updatedAt":2}]})",
     R"({"settings":{"theme":"light"},"createdAt":2,"other":true})",
     R"({"settings":{"theme":"dark"},"createdAt":1,"extra":{"x":1},
         "hosts":[{"id":"h","custom":[1,2],"updatedAt":2}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"huge_unsigned_time_compares_exactly",
     R"({"hosts":[{"id":"h","v":"local","updatedAt":9223372036854775807}]})",
     R"({"hosts":[{"id":"h","v":"cloud","updatedAt":18446744073709551615}]})",
     R"({"hosts":[{"id":"h","v":"cloud","updatedAt":18446744073709551615}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"times_of_one_sided_records_are_not_examined",
     R"({"hosts":[{"id":"a","updatedAt":"yesterday"}]})",
     R"({"hosts":[{"id":"b","createdAt":1.5}]})",
     R"({"hosts":[{"id":"a","updatedAt":"yesterday"},{"id":"b","createdAt":1.5}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"savedSnips":[]})"},
    {"deleted_record_without_checks_on_its_time",
     R"({"hosts":[{"id":"a","updatedAt":"bad"}],"deletedIds":{"hosts":["a"]}})",
     R"({"hosts":[{"id":"a","updatedAt":1}]})",
     R"({"hosts":[],"deletedIds":{"sshKeys":[],"hosts":["a"],"snips":[]},
         "sshKeys":[],"savedSnips":[]})"},

    // Failures: lists merged before the failing one stay merged, the deletion
    // records are not applied, and the added empty deletedIds stays.
    {"fractional_time_on_shared_host_fails_after_keys_merged",
     R"({"sshKeys":[{"id":"k"}],"hosts":[{"id":"h","updatedAt":1.5}],"savedSnips":[{"id":"s"}]})",
     R"({"sshKeys":[{"id":"k2"}],"hosts":[{"id":"h","updatedAt":1}],
         "deletedIds":{"snips":["s"]}})",
     R"({"sshKeys":[{"id":"k"},{"id":"k2"}],"hosts":[{"id":"h","updatedAt":1.5}],
         "savedSnips":[{"id":"s"}],"deletedIds":{"sshKeys":[],"hosts":[],"snips":[]}})",
     true},
    {"text_created_at_without_updated_at_fails",
     R"({"hosts":[{"id":"h","createdAt":"1"}],"deletedIds":{}})",
     R"({"hosts":[{"id":"h","createdAt":2}]})",
     R"({"hosts":[{"id":"h","createdAt":"1"}],"deletedIds":{},"sshKeys":[]})", true},
    {"record_without_id_fails", R"({"savedSnips":[{"command":"ls"}]})", R"({})",
     R"({"savedSnips":[{"command":"ls"}],
         "deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],"hosts":[]})",
     true},
    {"numeric_id_fails", R"({"hosts":[]})", R"({"hosts":[{"id":5}]})",
     R"({"hosts":[],"deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[]})", true},
    {"record_that_is_not_an_object_fails", R"({"sshKeys":["key"]})", R"({})",
     R"({"sshKeys":["key"],"deletedIds":{"sshKeys":[],"hosts":[],"snips":[]}})", true},
    {"deleted_id_that_is_not_text_fails_before_any_list", R"({"hosts":[{"id":"h"}]})",
     R"({"deletedIds":{"hosts":[7]}})",
     R"({"hosts":[{"id":"h"}],"deletedIds":{"sshKeys":[],"hosts":[],"snips":[]}})", true},
};

// Deletion ids from both sides are joined, local first with repeats dropped, and removed before
// times are compared. A local deletion therefore beats a newer cloud record, and a deleted
// record's time is never checked.
class VaultMerge : public testing::TestWithParam<MergeCase> {};

// deletedIds is handled first, then sshKeys, hosts and savedSnips in that order, and each one that
// is missing is appended empty. A throw therefore leaves earlier lists merged and later ones not
// added; a non-text deleted id leaves only the empty deletedIds added.
TEST_P(VaultMerge, MergesIntoLocalDocument) {
    const MergeCase& c = GetParam();
    Json local = Json::parse(c.local);
    const Json cloud = Json::parse(c.cloud);
    // The text comparison below also runs after a throw, so the partial document is checked too.
    if (c.fails)
        EXPECT_THROW(velnor::_mergeVaults(local, cloud), velnor::TypeFailure);
    else
        velnor::_mergeVaults(local, cloud);
    // Key order matters (the document is serialised as is), so compare the text.
    EXPECT_EQ(local.dump(), Json::parse(c.expected).dump());
}

// Each row becomes its own test, named after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, VaultMerge, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An absent side (null Json) counts as empty, and repeats within one side are dropped, so
// ["a","a"] merged with nothing gives ["a"]. A null element is not text and throws TypeFailure.
TEST(VaultMergeDeletedIds, AbsentSidesAreEmptyAndNonTextFails) {
    EXPECT_EQ(velnor::_mergeDeletedIds(Json(), Json::parse(R"(["a","a"])")).dump(), R"(["a"])");
    EXPECT_EQ(velnor::_mergeDeletedIds(Json(), Json()).dump(), "[]");
    EXPECT_THROW(velnor::_mergeDeletedIds(Json::parse(R"([null])"), Json()), velnor::TypeFailure);
}

} // namespace
