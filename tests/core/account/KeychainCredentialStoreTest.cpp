// The product credential store against a real Secret Service: gnome-keyring in a
// private D-Bus session, started by run-with-keyring.sh.
#include "account/KeychainCredentialStore.h"

#include "Failure.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using velnor::CredentialStore;
using velnor::test::run;

namespace {

TEST(KeychainCredentialStore, KeepsRemovesAndClearsTheAccountEntries) {
    if (qEnvironmentVariable("VELNOR_TEST_KEYRING") != QLatin1String("ready"))
        GTEST_SKIP() << "no private gnome-keyring session: "
                     << qEnvironmentVariable("VELNOR_TEST_KEYRING", QStringLiteral("not started"))
                            .toStdString();

    velnor::KeychainCredentialStore store(QStringLiteral("VelnorTest"));
    EXPECT_EQ(run(store.read(CredentialStore::kAccessToken)), std::nullopt);

    run(store.write(CredentialStore::kAccessToken, QStringLiteral("access ✓")));
    run(store.write(CredentialStore::kRefreshToken, QStringLiteral("refresh")));
    run(store.write(CredentialStore::kUserId, QStringLiteral("u1")));
    EXPECT_EQ(run(store.read(CredentialStore::kAccessToken)), QStringLiteral("access ✓"));

    run(store.write(CredentialStore::kAccessToken, std::nullopt));
    EXPECT_EQ(run(store.read(CredentialStore::kAccessToken)), std::nullopt);
    EXPECT_EQ(run(store.read(CredentialStore::kRefreshToken)), QStringLiteral("refresh"));

    // A second store object sees the same keyring: the state survives restarts.
    velnor::KeychainCredentialStore again(QStringLiteral("VelnorTest"));
    EXPECT_EQ(run(again.read(CredentialStore::kUserId)), QStringLiteral("u1"));

    run(again.removeAll());
    for (const QString& key :
         {CredentialStore::kAccessToken, CredentialStore::kRefreshToken, CredentialStore::kUserId})
        EXPECT_EQ(run(store.read(key)), std::nullopt) << key.toStdString();
}

} // namespace

namespace {

// Run with no session bus at all: the store must say that no keyring is there,
// never fall back to writing the tokens in clear.
TEST(KeychainCredentialStore, WithoutAKeyringFailsWithAClearMessage) {
    if (qEnvironmentVariable("VELNOR_TEST_KEYRING") != QLatin1String("absent"))
        GTEST_SKIP() << "runs only without a session bus";
    velnor::KeychainCredentialStore store(QStringLiteral("VelnorTest"));
    try {
        run(store.write(CredentialStore::kRefreshToken, QStringLiteral("r")));
        FAIL() << "the token was stored without a keyring";
    } catch (const velnor::Failure& failure) {
        EXPECT_TRUE(
            failure.message().startsWith(QStringLiteral("No secure credential store is available")))
            << failure.message().toStdString();
    }
}

} // namespace
