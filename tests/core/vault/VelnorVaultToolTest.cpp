// The velnor-vault tool, run as its own process the way a script would run it.
#include "VaultTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

// Result of one tool run: the exit code, or -1 if the process did not exit normally, plus
// everything it wrote to stdout and stderr.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class VelnorVaultTool : public testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Returns the full path so tests can pass it straight to the tool as an argument.
    QString writeFile(const char* name, const QByteArray& content) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    static QByteArray readFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the binary at VELNOR_VAULT_TOOL with the given arguments in a child process, sends its
    // output to files in the temporary folder, and waits for it to finish.
    ToolRun run(const QStringList& arguments) const {
        const QByteArray outPath = QFile::encodeName(path("stdout.txt"));
        const QByteArray errPath = QFile::encodeName(path("stderr.txt"));
        // storage owns the argument bytes and argv only points into them, so storage must stay
        // alive until execv.
        std::vector<QByteArray> storage{QByteArray(VELNOR_VAULT_TOOL)};
        for (const QString& argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        // execv requires the argument array to end with a null pointer.
        argv.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0) {
            // The redirection happens only in the child, so the test process keeps its own stdout
            // and stderr.
            std::freopen(outPath.constData(), "w", stdout);
            std::freopen(errPath.constData(), "w", stderr);
            execv(argv[0], argv.data());
            // Reached only if execv fails, and 127 then becomes the run's status.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A tool that was killed or crashed reports -1, which no expectation in these tests
        // accepts.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                readFile(QString::fromLocal8Bit(outPath)),
                readFile(QString::fromLocal8Bit(errPath))};
    }
};

TEST_F(VelnorVaultTool, CreatesAVaultThatTheAppOpensAndDecryptsIt) {
    // The trailing newline is not part of the password, and the unlock below uses the text without
    // it.
    const QString password = writeFile("pw", "Pässwörd 🔑\n"); // one newline is dropped
    const QByteArray document =
        R"({"hosts":[{"id":"1","name":"web","password":"x"}],"savedSnips":[],"sshKeys":[],"extra":{"b":1,"a":2}})";
    // The document file also ends in a newline, while the app and decrypt reproduce the document
    // text itself.
    const QString documentFile = writeFile("doc.json", document + "\n");
    const QString vaultDir = path("velnor");
    QDir().mkpath(vaultDir);
    const QString vaultFile = vaultDir + "/vault.encrypted";

    ToolRun created =
        run({"create", vaultFile, "--password-file", password, "--document", documentFile});
    EXPECT_EQ(created.status, 0) << created.err.constData();
    EXPECT_TRUE(created.out.isEmpty());

    VaultService app(vaultDir);
    ASSERT_TRUE(app.unlockVault(QStringLiteral("Pässwörd 🔑")));
    // The app reads back exactly the tool's document, including the unknown "extra" object with
    // its b-before-a key order.
    EXPECT_EQ(app.document()->toCompactJson(), document.toStdString());

    ToolRun decrypted = run({"decrypt", vaultFile, "--password-file", password});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err.constData();
    // decrypt prints the compact document followed by one newline.
    EXPECT_EQ(decrypted.out, document + "\n");

    ToolRun info = run({"info", vaultFile});
    EXPECT_EQ(info.status, 0);
    // info prints four envelope fields but not the ciphertext. createdAt equals lastModified
    // because the vault has not been saved again since it was created.
    const Json fields = Json::parse(info.out.toStdString());
    EXPECT_EQ(fields.size(), 4u);
    EXPECT_FALSE(fields.contains("data"));
    EXPECT_EQ(fields["version"], 1);
    EXPECT_EQ(fields["createdAt"], fields["lastModified"]);
}

TEST_F(VelnorVaultTool, CreatesAnEmptyVaultWithoutADocument) {
    const QString password = writeFile("pw", "pw\n\n"); // only one newline is dropped
    ASSERT_EQ(run({"create", path("v"), "--password-file", password}).status, 0);
    const ToolRun decrypted = run({"decrypt", path("v"), "--password-file", password});
    const Json document = Json::parse(decrypted.out.toStdString());
    EXPECT_EQ(document["settings"]["defaultTerminalTheme"], "dark");
    // The stored password is "pw\n" after one newline is stripped, so a file holding "pw\n", which
    // gives the password "pw", is rejected with exit 1.
    EXPECT_EQ(run({"decrypt", path("v"), "--password-file", writeFile("pw1", "pw\n")}).status, 1);
}

// Failures of the work itself: exit 1, a message on stderr, nothing on stdout.
TEST_F(VelnorVaultTool, WrongPasswordAndDamagedFilesExitWithOne) {
    // No trailing newline here, so the password is exactly "right", the text checked against
    // stderr below.
    const QString password = writeFile("pw", "right");
    ASSERT_EQ(run({"create", path("vault"), "--password-file", password}).status, 0);
    const QByteArray vault = readFile(path("vault"));
    writeFile("truncated", vault.left(vault.size() / 2));
    writeFile("notjson", "hello");
    // 500,000 opening brackets and no closing ones.
    writeFile("deep", QByteArray(500'000, '['));
    writeFile("array-doc", "[1,2]");

    const struct {
        const char* why;
        QStringList arguments;
    } cases[] = {
        {"wrong password",
         {"decrypt", path("vault"), "--password-file", writeFile("wrong", "wrong")}},
        {"truncated file", {"decrypt", path("truncated"), "--password-file", password}},
        {"not JSON", {"info", path("notjson")}},
        {"deeply nested", {"info", path("deep")}},
        {"missing file", {"info", path("absent")}},
        {"missing password file", {"decrypt", path("vault"), "--password-file", path("absent")}},
        {"document not an object",
         {"create", path("new"), "--password-file", password, "--document", path("array-doc")}},
        {"existing vault not overwritten", {"create", path("vault"), "--password-file", password}},
    };
    // Each case expects exit 1, empty stdout, a message on stderr, and no trace of the correct
    // password in that message.
    for (const auto& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.why;
        EXPECT_TRUE(result.out.isEmpty()) << c.why;
        EXPECT_FALSE(result.err.isEmpty()) << c.why;
        EXPECT_FALSE(result.err.contains("right")) << c.why; // the password never shows
    }
    // Neither the refused overwrite nor the failed reads changed the original vault, and the
    // failed create left no file.
    EXPECT_EQ(readFile(path("vault")), vault);
    EXPECT_FALSE(QFile::exists(path("new")));
}

TEST_F(VelnorVaultTool, CommandLineMistakesExitWithTwo) {
    const QString password = writeFile("pw", "pw");
    // Usage mistakes: no command, an unknown command, wrong argument counts, an option without its
    // value, an unsupported option and a repeated option.
    const QStringList cases[] = {
        {},
        {"explode"},
        {"info"},
        {"info", path("a"), path("b")},
        {"decrypt", path("v")},
        {"decrypt", path("v"), "--password-file"},
        {"decrypt", path("v"), "--password", "pw"},
        {"create", path("v"), "--password-file", password, "--password-file", password},
    };
    for (const QStringList& arguments : cases) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << arguments.join(' ').toStdString();
    }
    // None of the usage mistakes created the vault file.
    EXPECT_FALSE(QFile::exists(path("v")));
}

} // namespace
} // namespace velnor
