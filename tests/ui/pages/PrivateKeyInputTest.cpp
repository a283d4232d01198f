#include "KeyTypeDetection.h"
#include "PrivateKeyInput.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velnor;

TEST(DetectKeyType, FirstMatchingRuleWins)
{
    const QString openssh = "-----BEGIN OPENSSH PRIVATE KEY-----\n%1\n-----END OPENSSH PRIVATE KEY-----";
    struct Row {
        QString text;
        std::optional<QString> type;
    };
    const std::vector<Row> rows = {
        {"", std::nullopt},
        {" \n\t \r\n", std::nullopt},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----", "RSA"},        // PKCS#1
        {"-----BEGIN EC PRIVATE KEY-----\nMHcC\n-----END EC PRIVATE KEY-----", "ECDSA"},        // SEC 1
        {"-----BEGIN RSA PRIVATE KEY-----\n-----BEGIN EC PRIVATE KEY-----", "RSA"},
        {"\n\nnoise\n-----BEGIN EC PRIVATE KEY-----", "ECDSA"},                                  // not only line one
        {"-----BEGIN PRIVATE KEY-----\nMC4C\n-----END PRIVATE KEY-----", "Not Supported"},      // PKCS#8
        {"-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIF", "Not Supported"},
        {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5 user@host", "Not Supported"},                        // a public key
        {"-----begin rsa private key-----", "Not Supported"},                                   // PEM labels are case-sensitive
        {openssh.arg("b3BlbnNzaC1rZXktdjEAAAAABG5vbmU"), "Ed25519"},                           // usual Base64 body
        {openssh.arg("SSH-ED25519 comment"), "Ed25519"},
        {openssh.arg("ssh-edxyz"), "Ed25519"},
        {openssh.arg("ssh-rsa AAAAB3"), "RSA"},
        {openssh.arg("ECDSA-SHA2-NISTP256"), "ECDSA"},
        {openssh.arg("ecdsa"), "ECDSA"},
        {openssh.arg("ssh-rsa and ecdsa-sha2"), "RSA"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(detectKeyType(row.text), row.type) << row.text.toStdString();
}

TEST(KeyTitleFromFileName, RemovesOnlyAKnownLowerCaseExtensionAtTheEnd)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"server.pem", "server"},   {"id_rsa.pub", "id_rsa"}, {"deploy.key", "deploy"},
        {"id_ed25519", "id_ed25519"}, {"backup.PEM", "backup.PEM"}, {"a.pem.bak", "a.pem.bak"},
        {"two.pem.pem", "two.pem"}, {"notes.txt", "notes.txt"},
    };
    for (const auto& [name, title] : rows)
        EXPECT_EQ(keyTitleFromFileName(name), title) << name.toStdString();
}

class PrivateKeyImport : public ::testing::Test {
protected:
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    PrivateKeyInput input;
    QSignalSpy imported{&input, &PrivateKeyInput::imported};
    QSignalSpy failed{&input, &PrivateKeyInput::importFailed};
};

TEST_F(PrivateKeyImport, LoadsTheFileExactlyAsReadAndSuggestsItsName)
{
    const QByteArray content = "\nssh-ed25519 AAAAC3Nza user@host\n\n";
    input.importFile(QUrl::fromLocalFile(writeFile("id_rsa.pub", content)));

    EXPECT_EQ(input.text(), QString::fromUtf8(content)) << "not trimmed";
    EXPECT_EQ(input.detectedType(), "Not Supported");
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.at(0).at(0).toString(), "id_rsa");
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(PrivateKeyImport, UnreadableInputLeavesTheFieldAsItWas)
{
    input.setText("typed");
    struct Row {
        const char* what;
        QUrl url;
    };
    const QByteArray tooLarge(PrivateKeyInput::maxKeyFileSize + 1, 'A');
    const std::vector<Row> rows = {
        {"not UTF-8", QUrl::fromLocalFile(writeFile("latin1.key", "caf\xe9\n"))},
        {"missing", QUrl::fromLocalFile(dir.filePath("nowhere.pem"))},
        {"a folder", QUrl::fromLocalFile(dir.path())},
        {"larger than any key", QUrl::fromLocalFile(writeFile("huge.pem", tooLarge))},
    };
    for (const Row& row : rows) {
        failed.clear();
        input.importFile(row.url);
        ASSERT_EQ(failed.count(), 1) << row.what;
        EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("Failed to read key file: ")) << row.what;
    }
    EXPECT_EQ(input.text(), "typed");
    EXPECT_EQ(imported.count(), 0);
}

TEST_F(PrivateKeyImport, ACancelledChooserChangesNothing)
{
    input.setText("typed");
    input.importFile(QUrl());
    EXPECT_EQ(input.text(), "typed");
    EXPECT_EQ(imported.count() + failed.count(), 0);
}
