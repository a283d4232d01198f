#include "CommandLine.h"
#include "api/AccountServer.h"
#include "mail/Mailer.h"
#include "store/Store.h"
#include "tokens/SecretFile.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <thread>

using namespace velnor::accountd;

namespace {

std::string urlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Vault transfers allocate buffers of up to 16 MiB per request. glibc would
// hand each one back to the kernel on free and fault it in page by page on the
// next request; keeping them in the heap instead roughly halves the CPU time
// of a 1 MiB download.
void keepLargeBuffersInTheHeap() {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

int serve(const CommandLine& options) {
    keepLargeBuffersInTheHeap();
    // Signals are taken by one thread with sigwait, so a SIGTERM never lands in
    // the middle of a request and the server can stop in an orderly way.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto store = openStore(options.databaseUrl);
    std::cerr << "store: " << store->engineName() << " at schema version " << store->schemaVersion()
              << "\n";
    auto mailer = makeMailer(options.mail, options.mailFrom);

    ServerSettings settings = options.server;
    settings.tokenSecret = loadOrCreateSecret(options.jwtSecretFile);
    const SystemClock clock;
    AccountServer server(*store, *mailer, clock, settings);
    const int port = server.bind(options.listenHost, options.listenPort);

    std::atomic<bool> finished = false;
    std::thread signalWaiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (!finished) {
            std::cerr << "stopping on signal " << received << "\n";
            server.stop();
        }
    });

    std::cout << "velnor-accountd listening on " << server.scheme() << "://"
              << urlHost(options.listenHost) << ":" << port << std::endl;
    const bool served = server.run();
    // Wake the signal thread if serving ended on its own.
    finished = true;
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return served ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CommandLine options;
    try {
        options = parseCommandLine({argv + 1, argv + argc}, defaultDataFolder());
    } catch (const UsageError& e) {
        std::cerr << "velnor-accountd: " << e.what() << "\n";
        return 2;
    }
    if (options.showHelp) {
        std::cout << usageText();
        return 0;
    }
    try {
        return serve(options);
    } catch (const std::exception& e) {
        std::cerr << "velnor-accountd: " << e.what() << "\n";
        return 1;
    }
}
