// How long merging two 50,000-record vaults takes next to one save of such a
// vault (key derivation, encryption and the atomic file replacement). The merge
// runs on every sync besides a save, so it should cost a small fraction of one.
#include "sync/VaultMerge.h"
#include "vault/VaultService.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include <map>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

constexpr int kRecords = 50'000;

// A vault of 20,000 hosts, 10,000 keys and 20,000 snips. The cloud side shares
// most ids with the local one, edits a third of them later, adds its own and
// deletes a few hundred, so every branch of the merge is taken.
Json makeVault(bool cloud) {
    Json hosts = Json::array(), keys = Json::array(), snips = Json::array();
    const int offset = cloud ? kRecords / 10 : 0;
    for (int i = offset; i < kRecords + offset; ++i) {
        const std::string id = std::to_string(1'700'000'000'000LL + i);
        const qint64 updatedAt = 1'700'000'000'000LL + ((cloud && i % 3 == 0) ? 5000 : 0);
        if (i % 5 < 2)
            hosts.push_back({{"id", id},
                             {"name", "host " + id},
                             {"hostname", "10.0.0.1"},
                             {"port", 22},
                             {"username", "deploy"},
                             {"label", "All"},
                             {"authMethod", "password"},
                             {"createdAt", 1'700'000'000'000LL},
                             {"updatedAt", updatedAt},
                             {"password", "secret"}});
        else if (i % 5 == 2)
            keys.push_back({{"title", "key " + id},
                            {"keyType", "Ed25519"},
                            {"privateKey", std::string(400, 'k')},
                            {"createdAt", updatedAt},
                            {"updatedAt", updatedAt},
                            {"id", id}});
        else
            snips.push_back({{"description", "snip"},
                             {"command", "uptime"},
                             {"createdAt", updatedAt},
                             {"id", id}});
    }
    Json deleted = Json::array();
    for (int i = 0; cloud && i < 300; ++i)
        deleted.push_back(std::to_string(1'700'000'000'000LL + i * 7));
    return {{"hosts", hosts},
            {"savedSnips", snips},
            {"sshKeys", keys},
            {"deletedIds", {{"sshKeys", deleted}, {"hosts", deleted}, {"snips", Json::array()}}},
            {"settings", {{"defaultTerminalTheme", "dark"}, {"autoConnectTimeout", 30}}},
            {"createdAt", 1'700'000'000'000LL}};
}

void BM_MergeTwo50kVaults(benchmark::State& state) {
    const Json local = makeVault(false);
    const Json cloud = makeVault(true);
    Json document;
    for (auto _ : state) {
        state.PauseTiming();
        document = local; // the sync merges a copy of the open document
        state.ResumeTiming();
        velnor::_mergeVaults(document, cloud);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_MergeTwo50kVaults)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save50kVault(benchmark::State& state) {
    QTemporaryDir dir;
    velnor::VaultService vault(dir.path());
    vault.createVault(QStringLiteral("benchmark master password"));
    vault.replaceDocument(velnor::VaultDocument::fromJson(makeVault(false)));
    for (auto _ : state)
        vault.saveVault();
}
BENCHMARK(BM_Save50kVault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the merge's time as a share of one save.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                m_realTime[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto merge = m_realTime.find("BM_MergeTwo50kVaults");
        const auto save = m_realTime.find("BM_Save50kVault");
        if (merge != m_realTime.end() && save != m_realTime.end() && save->second > 0)
            std::cout << "merge / save ratio: " << merge->second / save->second << '\n';
    }

private:
    std::map<std::string, double> m_realTime;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
