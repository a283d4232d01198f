// The cloud vault: upload, download, deletion, and concurrent uploads.
#include "ServerHarness.h"

using namespace velnor::accountd;
using namespace velnor::accountd::testing;

namespace {

class SyncRoutesTest : public ServerTest {};

// Builds an upload body; version defaults to 1.
Json vault(const std::string& data, const std::string& salt, std::int64_t version = 1) {
    return {{"encryptedData", data}, {"salt", salt}, {"version", version}};
}

TEST_P(SyncRoutesTest, DownloadReturnsTheLastUploadWithTheServicesOwnTimes) {
    const SignedIn user = server->signUp(uniqueEmail("sync"));
    // Before any upload the account has no vault, so download answers 404.
    const Reply none = server->get("/sync/download", user.token);
    EXPECT_EQ(none.status, 404);

    ASSERT_EQ(server->post("/sync/upload", vault("first", "salt-1"), user.token).status, 200);
    // Read right after the first upload and before the fake clock moves, so the value equals the
    // upload's time and createdAt can be compared exactly.
    const std::int64_t firstUpload = server->clock.nowMs();
    // The second upload lands 90 s later, so lastModified must be firstUpload + 90 000 ms while
    // createdAt stays at the first upload.
    server->clock.advanceSeconds(90);
    const Reply second = server->post("/sync/upload", vault("second", "salt-2", 2), user.token);
    ASSERT_EQ(second.status, 200);

    const Reply download = server->get("/sync/download", user.token);
    ASSERT_EQ(download.status, 200);
    // Data, salt and version all come from the second upload, so it replaced the first one whole.
    EXPECT_EQ(download.body["encryptedData"], "second");
    EXPECT_EQ(download.body["salt"], "salt-2");
    EXPECT_EQ(download.body["version"], 2);
    EXPECT_EQ(download.body["createdAt"], firstUpload);
    EXPECT_EQ(download.body["lastModified"], firstUpload + 90'000);

    // Each account has its own vault.
    const SignedIn other = server->signUp(uniqueEmail("sync-other"));
    EXPECT_EQ(server->get("/sync/download", other.token).status, 404);
}

TEST_P(SyncRoutesTest, ForgotMasterPasswordDeletesTheVaultOr404s) {
    const SignedIn user = server->signUp(uniqueEmail("forgetful"));
    // Before any upload there is no vault to delete, so the route answers 404.
    EXPECT_EQ(server->del("/sync/forgot-master-password", user.token).status, 404);
    ASSERT_EQ(server->post("/sync/upload", vault("data", "salt"), user.token).status, 200);
    EXPECT_EQ(server->del("/sync/forgot-master-password", user.token).status, 200);
    EXPECT_EQ(server->get("/sync/download", user.token).status, 404);
    // A second delete finds nothing, so the route answers 404 again.
    EXPECT_EQ(server->del("/sync/forgot-master-password", user.token).status, 404);
}

TEST_P(SyncRoutesTest, ConcurrentUploadsLeaveOneWholeVault) {
    const SignedIn user = server->signUp(uniqueEmail("racer"));
    ASSERT_EQ(server->post("/sync/upload", vault("seed", "seed-salt"), user.token).status, 200);
    // The seed upload fixes createdAt; none of the 40 uploads below may change it.
    const std::int64_t createdAt = server->clock.nowMs();

    // Each writer pairs its data with a matching salt, so a vault mixed from
    // two uploads would show.
    constexpr int kWriters = 8, kUploadsEach = 5;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    // A shared 64 KiB suffix; only the tag in front of it differs between uploads.
    const std::string bulk(64 * 1024, 'x');
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kUploadsEach; ++i) {
                const std::string tag = std::to_string(w) + "-" + std::to_string(i);
                // 8 writers times 5 uploads makes 40 concurrent requests, and each one must answer
                // 200.
                if (server->post("/sync/upload", vault(tag + bulk, "salt-" + tag), user.token)
                        .status != 200)
                    ++failures;
            }
        });
    }
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(failures, 0);

    const Reply download = server->get("/sync/download", user.token);
    ASSERT_EQ(download.status, 200);
    const std::string data = download.body["encryptedData"];
    // The tag is what is left after cutting off the suffix's length; for example, data "3-4"
    // followed by the bulk gives tag "3-4", which must pair with salt "salt-3-4".
    const std::string tag = data.substr(0, data.size() - bulk.size());
    // Holds only if the data really ends with the whole suffix, so a shortened or spliced body
    // fails here.
    EXPECT_EQ(data, tag + bulk);
    EXPECT_EQ(download.body["salt"], "salt-" + tag);
    EXPECT_EQ(download.body["createdAt"], createdAt);
}

TEST_P(SyncRoutesTest, AVaultOfSixteenMebibytesFitsAndOneByteMoreDoesNot) {
    const SignedIn user = server->signUp(uniqueEmail("big"));
    // The body serialised with empty data; because 'A' needs no escaping, vault(fits, "s").dump()
    // is exactly 16 × 1024 × 1024 = 16 777 216 bytes.
    const std::string overhead = vault("", "s").dump();
    const std::string fits(16 * 1024 * 1024 - overhead.size(), 'A');
    ASSERT_EQ(server->post("/sync/upload", vault(fits, "s"), user.token).status, 200);
    EXPECT_EQ(
        server->get("/sync/download", user.token).body["encryptedData"].get<std::string>().size(),
        fits.size());

    // One more byte puts the body at 16 777 217 bytes, and the upload is refused with 413.
    const Reply tooBig = server->post("/sync/upload", vault(fits + "A", "s"), user.token);
    EXPECT_EQ(tooBig.status, 413);
}

VELNOR_ON_EVERY_ENGINE(SyncRoutesTest);

} // namespace
