// What drawing costs on top of the model: the five payloads fed to a 120 x 40
// terminal view in 32 KB reads, with one frame drawn after every 256 KB (about
// what arrives between two frames at 15 MB/s and 60 frames a second), against
// the model alone fed the same way. Frames are drawn by the software scene
// graph offscreen, so this measures our painting, not a GPU.
#include "Payloads.h"
#include "TerminalPageController.h"
#include "TerminalView.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickView>
#include <QSGNode>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qsizetype kPayloadSize = 8 << 20;
constexpr qsizetype kReadSize = 32 * 1024;
constexpr qsizetype kBytesPerFrame = 256 * 1024;

const std::vector<velnor::bench::Payload>& payloads() {
    static const auto all = velnor::bench::makePayloads(kPayloadSize);
    return all;
}

// Exposes the frame-building step so the bench can draw without an event loop.
class BenchView : public velnor::TerminalView {
public:
    using TerminalView::TerminalView;
    QSGNode* drawFrame(QSGNode* old) { return updatePaintNode(old, nullptr); }
};

void feed(velnor::TerminalModel& model, const QByteArray& bytes, qsizetype at) {
    const qsizetype end = std::min(at + kBytesPerFrame, bytes.size());
    for (; at < end; at += kReadSize)
        model.write(bytes.constData() + at, size_t(std::min(kReadSize, end - at)));
}

void modelOnly(benchmark::State& state) {
    const QByteArray& bytes = payloads()[size_t(state.range(0))].bytes;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<velnor::TerminalModel>(40, 120);
        state.ResumeTiming();
        for (qsizetype at = 0; at < bytes.size(); at += kBytesPerFrame) {
            feed(*model, bytes, at);
            benchmark::DoNotOptimize(model->takeDamage());
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(payloads()[size_t(state.range(0))].name);
}

void modelAndView(benchmark::State& state) {
    const QByteArray& bytes = payloads()[size_t(state.range(0))].bytes;
    const QFontMetricsF metrics(velnor::TerminalView::terminalFont());
    const QSizeF size(metrics.horizontalAdvance(QLatin1Char('M')) * 120 + 0.5, 40 * 16 + 0.5);
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<velnor::TerminalPageController>();
        auto window = std::make_unique<QQuickView>();
        window->resize(size.toSize() + QSize(1, 1));
        auto* view = new BenchView(window->contentItem());
        view->setSize(size);
        view->setController(controller.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || view->columns() != 120 ||
            view->rows() != 40)
            state.SkipWithError("the offscreen window did not come up at 120 x 40");
        QSGNode* root = view->drawFrame(nullptr);
        state.ResumeTiming();

        for (qsizetype at = 0; at < bytes.size(); at += kBytesPerFrame) {
            feed(controller->model(), bytes, at);
            root = view->drawFrame(root);
        }

        // Set-up and tear-down are the same for both and stay out of the timing.
        state.PauseTiming();
        delete root;
        window.reset();
        controller.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(payloads()[size_t(state.range(0))].name);
}

} // namespace

BENCHMARK(modelOnly)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(modelAndView)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    payloads(); // made before timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
