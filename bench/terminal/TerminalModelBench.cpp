// Terminal model throughput at 120 x 40, side by side: libvterm on its own
// (parser and screen, nothing kept) against our TerminalModel (the same plus
// the 10,000-line scrollback, damage tracking and UTF-8 joining). The ratio
// is the cost of what we add on top of the emulator core.
#include "Payloads.h"
#include "terminal/TerminalModel.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

namespace {

constexpr qsizetype kPayloadSize = 8 << 20;
constexpr qsizetype kReadSize = 32 * 1024; // what one network read typically delivers

const std::vector<velnor::bench::Payload>& payloads() {
    static const auto all = velnor::bench::makePayloads(kPayloadSize);
    return all;
}

void libvtermAlone(benchmark::State& state) {
    const QByteArray& bytes = payloads()[size_t(state.range(0))].bytes;
    for (auto _ : state) {
        VTerm* vt = vterm_new(40, 120);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(screen, 1);
        for (qsizetype at = 0; at < bytes.size(); at += kReadSize)
            vterm_input_write(vt, bytes.constData() + at,
                              size_t(std::min(kReadSize, bytes.size() - at)));
        vterm_screen_flush_damage(screen);
        vterm_free(vt);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(payloads()[size_t(state.range(0))].name);
}

void terminalModel(benchmark::State& state) {
    const QByteArray& bytes = payloads()[size_t(state.range(0))].bytes;
    for (auto _ : state) {
        velnor::TerminalModel model(40, 120);
        for (qsizetype at = 0; at < bytes.size(); at += kReadSize) {
            model.write(bytes.constData() + at, size_t(std::min(kReadSize, bytes.size() - at)));
            // A view takes the damage at most once per frame; taking it per
            // read here is the worst case.
            benchmark::DoNotOptimize(model.takeDamage());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(payloads()[size_t(state.range(0))].name);
}

} // namespace

BENCHMARK(libvtermAlone)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(terminalModel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
