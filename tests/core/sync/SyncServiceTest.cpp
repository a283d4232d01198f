/*
 * Tests SyncService against a stub HTTP server, using a fixed clock, an in-memory credential store
 * and a real VaultService in a temporary folder. Each test routes requests by method and path
 * through answer() and runs a service coroutine to completion with run(). It then checks the
 * outcome text, the ordered list of requests the stub recorded, and the vault file and document.
 * The fixture starts every test with a token that is still valid against the fixed clock and an
 * unlocked vault holding host h1 at updatedAt 10.
 */
#include "sync/SyncService.h"

#include "account/TypeFailure.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"
#include "support/StubHttpServer.h"
#include "sync/PasswordMismatchException.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using velnor::CredentialStore;
using velnor::test::run;
using velnor::test::StubRequest;
using velnor::test::StubResponse;

namespace {

constexpr qint64 kNowMs = 1'750'000'000'000;
const QString kPassword = QStringLiteral("correct horse");

// Builds a three-part token: a Base64url header, a Base64url payload holding only "exp" in
// seconds, and a literal "sig" part. Padding is dropped, so the parts can be joined with dots as
// they are. With expSeconds = kNowMs / 1000 + 600, the token expires 600 seconds after the fixed
// clock.
QString makeToken(qint64 expSeconds) {
    auto part = [](const std::string& text) {
        return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256"})") + '.' +
                               part(Json{{"exp", expSeconds}}.dump()) + ".sig");
}

// A missing or unreadable file yields empty bytes, so before/after comparisons still run.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cloud copy as the service would return it: another device's vault file
// (with the given master password and document) in wire form.
QByteArray cloudCopy(const QString& password, const Json& document) {
    // The temporary folder and the second vault are discarded on return; only the wire bytes built
    // from the saved file survive.
    QTemporaryDir dir;
    velnor::VaultService other(dir.path(), [] { return kNowMs; });
    other.createVault(password);
    other.replaceDocument(velnor::VaultDocument::fromJson(document));
    other.saveVault();
    // The saved file's "data" field becomes "encryptedData" and its "salt" is kept. The version
    // and both timestamps are fixed values.
    const Json envelope = Json::parse(fileBytes(other.getVaultFile()).toStdString());
    return QByteArray::fromStdString(Json{
        {"encryptedData", envelope["data"]},
        {"salt", envelope["salt"]},
        {"version", 1},
        {"createdAt", "2025-01-01T00:00:00Z"},
        {"lastModified",
         "2025-01-02T00:00:00Z"}}.dump());
}

class SyncServiceTest : public testing::Test {
protected:
    // Members are built in declaration order, and the initializer list follows that order. The
    // stub server and store therefore exist before auth takes the server URL and the store, and
    // vault and auth exist before sync is built on them. The stub answers 404 with an empty object
    // until answer() replaces its handler.
    SyncServiceTest()
        : server([](const StubRequest&) { return StubResponse::json(404, "{}"); }),
          deviceInfo(QStringLiteral("1.0.0")),
          auth(
              server.url(), store, deviceInfo, [] { return kNowMs; }, 2s),
          vault(dir.path(), [] { return kNowMs; }), sync(server.url(), vault, auth, 2s) {
        // This token expires 600 seconds after the fixed clock, so no request goes to the refresh
        // route unless a test stores an expired one.
        run(store.write(CredentialStore::kAccessToken, makeToken(kNowMs / 1000 + 600)));
        run(store.write(CredentialStore::kRefreshToken, QStringLiteral("refresh-1")));
        vault.createVault(kPassword);
        vault.addHost(Json{{"id", "h1"}, {"name", "local"}, {"updatedAt", 10}});
    }

    // Routes are keyed by "METHOD path", e.g. "GET /sync/download". Any unlisted request gets
    // status 418, which is not 200, so a stray request fails and still shows up in server.paths().
    void answer(std::map<QByteArray, StubResponse> routes) {
        server.setHandler([routes = std::move(routes)](const StubRequest& request) {
            auto it = routes.find(request.method + ' ' + request.path);
            return it == routes.end() ? StubResponse::json(418, "{}") : it->second;
        });
    }

    // Returns the failure's text form, or "<no failure>" when the task completes, so a test
    // compares one string either way. Exceptions that are not Failure pass through.
    template <typename T> QString failureText(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const velnor::Failure& failure) {
            return failure.textForm();
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir dir;
    velnor::test::StubHttpServer server;
    velnor::MemoryCredentialStore store;
    velnor::DeviceInfoService deviceInfo;
    velnor::AuthService auth;
    velnor::VaultService vault;
    velnor::SyncService sync;
};

// Each row serves one response to all three operations. The table shows that only 200 counts as
// success, and an empty 200 body suits upload and delete but not download. A 404 means no cloud
// vault for download (none) and nothing deleted (false). An "error" string inside a JSON object
// becomes the message; otherwise each operation reports its own default text.
TEST_F(SyncServiceTest, OnlyStatus200IsSuccess) {
    struct Case {
        const char* name;
        StubResponse response;
        const char* upload; // outcome text of each operation
        const char* download;
        const char* remove;
    };
    const Case cases[] = {
        {"200 empty", StubResponse{200, "", false}, "ok", "Exception: Download failed", "ok"},
        {"201", StubResponse::json(201, "{}"), "Exception: Upload failed",
         "Exception: Download failed", "Exception: Failed to delete vault"},
        {"204", StubResponse{204, "", false}, "Exception: Upload failed",
         "Exception: Download failed", "Exception: Failed to delete vault"},
        {"404 with error", StubResponse::json(404, R"({"error":"gone"})"), "Exception: gone",
         "none", "false"},
        {"500 with error", StubResponse::json(500, R"({"error":"Disk full"})"),
         "Exception: Disk full", "Exception: Disk full", "Exception: Disk full"},
        {"500 without error", StubResponse::json(500, R"({"message":"x"})"),
         "Exception: Upload failed", "Exception: Download failed",
         "Exception: Failed to delete vault"},
        {"not an object", StubResponse::json(400, R"(["error"])"), "Exception: Upload failed",
         "Exception: Download failed", "Exception: Failed to delete vault"},
        {"not JSON", StubResponse{502, "<html>oops</html>", false}, "Exception: Upload failed",
         "Exception: Download failed", "Exception: Failed to delete vault"},
        {"silence", StubResponse::silence(), "Exception: Upload failed",
         "Exception: Download failed", "Exception: Failed to delete vault"},
    };
    // describe turns a completed result into text, and a Failure becomes its text form, so both
    // kinds of outcome compare against one column.
    auto outcome = [&](auto task, auto describe) {
        try {
            return describe(run(std::move(task)));
        } catch (const velnor::Failure& failure) {
            return failure.textForm();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the current row by reference; the handler is replaced on the next pass before
        // that row goes out of scope.
        server.setHandler([&](const StubRequest&) { return c.response; });
        EXPECT_EQ(outcome(sync.uploadVault(), [](bool) { return QStringLiteral("ok"); }), c.upload);
        EXPECT_EQ(outcome(sync.downloadVault(),
                          [](const std::optional<Json>& v) {
                              return v ? QString::fromStdString(v->dump()) : QStringLiteral("none");
                          }),
                  c.download);
        EXPECT_EQ(outcome(sync.deleteCloudVault(),
                          [](bool deleted) {
                              return deleted ? QStringLiteral("ok") : QStringLiteral("false");
                          }),
                  c.remove);
    }
}

// Every token is removed first, so each transfer fails before sending anything. sync() on the
// locked vault reports the lock rather than the missing token, and the stub records no request at
// all.
TEST_F(SyncServiceTest, NothingIsSentWithoutATokenOrWhileLocked) {
    run(store.removeAll());
    EXPECT_EQ(failureText(sync.uploadVault()), "Exception: Not authenticated");
    EXPECT_EQ(failureText(sync.downloadVault()), "Exception: Not authenticated");
    EXPECT_EQ(failureText(sync.deleteCloudVault()), "Exception: Not authenticated");
    vault.lockVault();
    EXPECT_EQ(failureText(sync.sync()), "Exception: Vault is locked");
    EXPECT_TRUE(server.requests().empty());
}

// A 404 on download means there is no cloud copy, so sync() uploads the local vault file as it
// stands.
TEST_F(SyncServiceTest, WithoutACloudVaultTheLocalFileIsUploaded) {
    answer({{"GET /sync/download", StubResponse::json(404, R"({"error":"No vault"})")},
            {"POST /sync/upload", StubResponse::json(200, "{}")}});
    run(sync.sync());
    ASSERT_EQ(server.paths(), (QList<QByteArray>{"GET /sync/download", "POST /sync/upload"}));
    const Json file = Json::parse(fileBytes(vault.getVaultFile()).toStdString());
    // The upload body is exactly encryptedData and salt taken from the file's data and salt,
    // followed by version 1, in that key order.
    EXPECT_EQ(
        server.requests()[1].body.toStdString(),
        (Json{{"encryptedData", file["data"]}, {"salt", file["salt"]}, {"version", 1}}.dump()));
}

// The stored token expired 5 seconds before the fixed clock, so the refresh call comes first and
// the download then carries the renewed token.
TEST_F(SyncServiceTest, ExpiredTokenIsRenewedBeforeSyncing) {
    const QString renewed = makeToken(kNowMs / 1000 + 900);
    run(store.write(CredentialStore::kAccessToken, makeToken(kNowMs / 1000 - 5)));
    answer({{"POST /auth/refresh",
             StubResponse{200, R"({"token":")" + renewed.toLatin1() + R"("})", false}},
            {"GET /sync/download", StubResponse::json(404, "{}")},
            {"POST /sync/upload", StubResponse::json(200, "{}")}});
    run(sync.sync());
    ASSERT_EQ(server.paths(),
              (QList<QByteArray>{"POST /auth/refresh", "GET /sync/download", "POST /sync/upload"}));
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer " + renewed.toLatin1());

    // When renewal is refused the user is signed out and the transfer fails as such.
    run(store.write(CredentialStore::kAccessToken, makeToken(kNowMs / 1000 - 5)));
    // A 401 on refresh signs the user out, and downloadVault() then reports its own default text
    // rather than the refresh error.
    answer({{"POST /auth/refresh", StubResponse::json(401, R"({"error":"revoked"})")}});
    EXPECT_EQ(failureText(sync.downloadVault()), "Exception: Download failed");
    EXPECT_FALSE(run(auth.isLoggedIn()));
}

TEST_F(SyncServiceTest, FailedDownloadIsReportedAsItselfAndUploadsNothing) {
    answer({{"GET /sync/download", StubResponse::json(500, R"({"error":"Storage offline"})")}});
    // The server's error text reaches the caller unchanged, and because the download failed, no
    // upload follows.
    EXPECT_EQ(failureText(sync.sync()), "Exception: Storage offline");
    EXPECT_EQ(server.paths(), (QList<QByteArray>{"GET /sync/download"}));
}

// Each row serves a cloud copy that sync() cannot use. sync() must fail with the row's text, send
// no upload, and leave both the vault file and the in-memory document unchanged.
TEST_F(SyncServiceTest, CloudCopyThatCannotBeUsedChangesNothing) {
    const Json foreignHost = Json::parse(R"({"hosts":[{"id":"h2","updatedAt":5}]})");
    struct Case {
        const char* name;
        QByteArray download;
        QString expected;
    };
    const QString mismatch = velnor::PasswordMismatchException().message();
    // In the last row the merge takes the cloud key k9 before the host time "soon" fails (see
    // VaultMergeTest), yet the document must still equal its earlier state.
    const Case cases[] = {
        {"other master password", cloudCopy(QStringLiteral("another password"), foreignHost),
         mismatch},
        {"malformed encrypted text",
         R"({"encryptedData":"a:b:c","salt":"AAAAAAAAAAAAAAAAAAAAAA==","version":1})", mismatch},
        {"not Base64", R"({"encryptedData":"!!:!!","salt":"AAAAAAAAAAAAAAAAAAAAAA==","version":1})",
         mismatch},
        {"salt missing", R"({"encryptedData":"a:b","version":1})",
         QStringLiteral("TypeError: the cloud vault's salt is not text")},
        {"merge fails after the keys list",
         cloudCopy(kPassword, Json::parse(R"({"sshKeys":[{"id":"k9"}],
                                              "hosts":[{"id":"h1","updatedAt":"soon"}]})")),
         QStringLiteral("TypeError: updatedAt is not an integer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray fileBefore = fileBytes(vault.getVaultFile());
        const std::string documentBefore = vault.document()->toCompactJson();
        answer({{"GET /sync/download", StubResponse{200, c.download, false}},
                {"POST /sync/upload", StubResponse::json(200, "{}")}});

        EXPECT_EQ(failureText(sync.sync()), c.expected);

        // Requests from earlier rows stay recorded, so only the last one is checked; if it is the
        // download, no upload followed.
        EXPECT_EQ(server.paths().back(), "GET /sync/download");
        EXPECT_EQ(fileBytes(vault.getVaultFile()), fileBefore);
        EXPECT_EQ(vault.document()->toCompactJson(), documentBefore);
    }
}

// The cloud h1 has updatedAt 11 against the local 10, so its name "cloud" wins. h2 exists only in
// the cloud and is appended, and the cloud's snips deletion is adopted.
TEST_F(SyncServiceTest, MergedVaultIsSavedAndUploaded) {
    answer(
        {{"GET /sync/download",
          StubResponse{200, cloudCopy(kPassword, Json::parse(R"({"hosts":[{"id":"h1","name":"cloud",
                              "updatedAt":11},{"id":"h2","name":"new"}],"deletedIds":{"snips":["s"]}})")),
                       false}},
         {"POST /sync/upload", StubResponse::json(200, "")}});
    run(sync.sync());

    const Json& merged = vault.document()->json();
    EXPECT_EQ(merged["hosts"].dump(),
              R"([{"id":"h1","name":"cloud","updatedAt":11},{"id":"h2","name":"new"}])");
    EXPECT_EQ(merged["deletedIds"]["snips"].dump(), R"(["s"])");
    ASSERT_EQ(server.paths().back(), "POST /sync/upload");
    const Json file = Json::parse(fileBytes(vault.getVaultFile()).toStdString());
    // The uploaded encryptedData equals the data now in the vault file, which shows the merged
    // vault was saved before the upload.
    EXPECT_EQ(Json::parse(server.requests().back().body.toStdString())["encryptedData"],
              file["data"]);

    // A second service reading the same folder unlocks with the same password and sees the merged
    // document, so the merge reached disk.
    velnor::VaultService reopened(dir.path());
    ASSERT_TRUE(reopened.unlockVault(kPassword));
    EXPECT_EQ(reopened.document()->toCompactJson(), vault.document()->toCompactJson());
}

} // namespace
