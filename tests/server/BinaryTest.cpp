// The built velnor-accountd as other programs see it: its ready line, mail
// folder, secret file, request log and signals.
#include "crypto/Random.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program with stdout on a pipe and stderr in a file.
class ServerProcess {
public:
    // Forks: the child points stdout at the pipe, truncates the stderr file with mode 0600 and
    // execs VELNOR_ACCOUNTD_BINARY with the arguments; exit code 127 means the exec failed.
    ServerProcess(const std::vector<std::string>& args, const fs::path& stderrFile) {
        int out[2];
        // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 gives the stdout copy
        // no close-on-exec flag, so only that copy survives the exec.
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            // O_TRUNC empties the file for every start, so a test reusing the same path sees only
            // the latest run.
            const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            std::string binary = VELNOR_ACCOUNTD_BINARY;
            argv.push_back(binary.data());
            // execv needs non-const char*, so the const arguments are copied; the copies must
            // outlive the execv call.
            std::vector<std::string> copies = args;
            for (auto& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_stdout = out[0];
    }
    ~ServerProcess() {
        // Kills and reaps a server that wait() has not reaped, so no process outlives the test; a
        // pid already reaped could belong to another process by now.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stdout);
    }

    // Everything printed to stdout until `timeout` or end of output.
    std::string readStdout(std::chrono::milliseconds timeout, bool untilNewline) {
        // Polls in 50 ms slices until the deadline, end of output or a read error; with
        // untilNewline it stops at the first chunk containing a newline, which may also hold text
        // after it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_stdout, POLLIN, 0};
            // A timeout or an interrupted poll just loops back and rechecks the deadline.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[256];
            const auto n = ::read(m_stdout, buffer, sizeof buffer);
            // 0 means every writer has closed, normally because the server exited.
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            if (untilNewline && text.find('\n') != std::string::npos)
                break;
        }
        return text;
    }

    void signal(int number) { ::kill(m_pid, number); }

    // The exit status, or -1 when the program did not end in time.
    int wait(std::chrono::milliseconds timeout) {
        // Polls without blocking every 20 ms; a death by signal is reported the way shells do,
        // e.g. SIGKILL gives 128 + 9 = 137; on timeout the process is left running.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Marks the pid as reaped so the destructor will not signal it.
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    bool m_reaped = false;
};

class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus random characters keep folders of parallel runs apart.
        scratch = fs::temp_directory_path() / ("velnor-accountd-bin-" + std::to_string(::getpid()) +
                                               "-" + velnor::accountd::randomId().substr(0, 8));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    std::string readFile(const fs::path& path) {
        // A missing file reads as an empty string.
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path scratch;
};

// The database and secret paths sit in subfolders that do not exist yet; port 0 lets the system
// pick, and the ready line reports the real port.
TEST_F(BinaryTest, ServesOnAnEphemeralPortMailsCodesToAFolderAndStopsOnSigterm) {
    const fs::path mail = scratch / "mail";
    const fs::path secret = scratch / "keys" / "jwt-secret";
    ServerProcess server({"--listen", "127.0.0.1:0", "--database",
                          "sqlite:" + (scratch / "db" / "accounts.sqlite").string(), "--mail",
                          "dir:" + mail.string(), "--jwt-secret-file", secret.string()},
                         scratch / "stderr.log");

    // Waiting for the first newline is the readiness wait; 20 s allows for a slow start.
    const std::string line = server.readStdout(std::chrono::seconds(20), true);
    std::smatch match;
    // regex_match must cover the whole text, so anything printed after the newline in the same
    // read fails the match.
    ASSERT_TRUE(std::regex_match(
        line, match, std::regex("velnor-accountd listening on http://127\\.0\\.0\\.1:([0-9]+)\n")))
        << line;
    const int port = std::stoi(match[1]);
    ASSERT_GT(port, 0);

    // The secret file is created on first start: mode 0600 and exactly 32 bytes.
    struct stat info {};
    ASSERT_EQ(::stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    httplib::Client client("127.0.0.1", port);
    const std::string password = "Pass-word-9!";
    // The mixed-case address is expected back in lower case as the mail recipient.
    auto signup =
        client.Post("/auth/signup", R"({"email":"Zoe@Example.com","password":")" + password + "\"}",
                    "application/json");
    ASSERT_TRUE(signup);
    EXPECT_EQ(signup->status, 200);

    // Signup must leave exactly one message file in the mail folder.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(mail))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const auto message = nlohmann::json::parse(readFile(files[0]));
    EXPECT_EQ(message["to"], "zoe@example.com");
    EXPECT_EQ(message["purpose"], "verify");
    const std::string code = message["code"];
    // The code comes as a string of 6 characters.
    EXPECT_EQ(code.size(), 6u);

    auto verify =
        client.Post("/auth/verify", R"({"email":"zoe@example.com","code":")" + code + "\"}",
                    "application/json");
    ASSERT_TRUE(verify);
    ASSERT_EQ(verify->status, 200);
    // The tokens are kept only to check later that they stay out of the log.
    const auto tokens = nlohmann::json::parse(verify->body);

    server.signal(SIGTERM);
    // SIGTERM must lead to a normal exit with status 0 within 10 s.
    EXPECT_EQ(server.wait(std::chrono::seconds(10)), 0);
    // The server has exited, so the read sees end of file at once; anything returned was written
    // after the ready line.
    EXPECT_EQ(server.readStdout(std::chrono::milliseconds(200), false), "")
        << "stdout carries the ready line only";

    const std::string log = readFile(scratch / "stderr.log");
    // The log holds one line per request with method, path and status.
    EXPECT_NE(log.find("POST /auth/signup 200"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /auth/verify 200"), std::string::npos) << log;
    // None of the password, mailed code, access token or refresh token may appear in stderr.
    for (const std::string& secretText : {password, code, tokens["token"].get<std::string>(),
                                          tokens["refresh_token"].get<std::string>()})
        EXPECT_EQ(log.find(secretText), std::string::npos) << "secret in the log: " << secretText;
}

TEST_F(BinaryTest, ServesHttpsWithTheGivenCertificate) {
    const fs::path cert = scratch / "cert.pem", key = scratch / "key.pem";
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "the openssl command is not available to make a test certificate";

    // Mail goes to the log here, so no mail folder is needed.
    ServerProcess server({"--listen", "127.0.0.1:0", "--database",
                          "sqlite:" + (scratch / "accounts.sqlite").string(), "--mail", "log",
                          "--jwt-secret-file", (scratch / "secret").string(), "--tls-cert",
                          cert.string(), "--tls-key", key.string()},
                         scratch / "stderr.log");
    const std::string line = server.readStdout(std::chrono::seconds(20), true);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        line, match, std::regex("velnor-accountd listening on https://127\\.0\\.0\\.1:([0-9]+)\n")))
        << line;

    httplib::SSLClient client("127.0.0.1", std::stoi(match[1]));
    // Trusting only the generated certificate proves the server presents the certificate it was
    // given.
    client.set_ca_cert_path(cert.string().c_str());
    client.enable_server_certificate_verification(true);
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);

    httplib::Client plain("127.0.0.1", std::stoi(match[1]));
    // A plain request to the TLS port must fail or at least not get 200.
    EXPECT_FALSE(plain.Get("/healthz") && plain.Get("/healthz")->status == 200)
        << "plain HTTP must not be served on the TLS port";
}

// Usage errors end with status 2, failures after parsing (unsupported database scheme, non-numeric
// SMTP port, a secret file too short) with 1, and each must print a message starting
// "velnor-accountd: ".
TEST_F(BinaryTest, RefusesBadCommandLinesAndUnusableSecrets) {
    const fs::path shortSecret = scratch / "short-secret";
    // The 9-byte secret file is what the last case refuses.
    std::ofstream(shortSecret) << "too short";
    const std::string db = "sqlite:" + (scratch / "db.sqlite").string();

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"--listen", "nowhere"}, 2},
        {{"--mail", "pigeon"}, 2},
        {{"--database", "mysql://x", "--jwt-secret-file", (scratch / "s").string()}, 1},
        {{"--database", db, "--mail", "smtp://relay:notaport", "--jwt-secret-file",
          (scratch / "s").string()},
         1},
        {{"--database", db, "--jwt-secret-file", shortSecret.string()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each case truncates the same stderr file, so the check below sees only that case's
        // output.
        ServerProcess server(c.args, scratch / "stderr.log");
        // A program that hangs gives -1 and fails the case instead of blocking the test.
        EXPECT_EQ(server.wait(std::chrono::seconds(20)), c.status);
        EXPECT_NE(readFile(scratch / "stderr.log").find("velnor-accountd: "), std::string::npos);
    }
}

} // namespace
