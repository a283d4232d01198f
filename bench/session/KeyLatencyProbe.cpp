// Key-to-screen latency of a terminal window, from outside: a key press is
// injected with XTEST and the top-left corner of the window is read back with
// XGetImage until its pixels change. The terminal must be running a remote
// loop that redraws its top-left cell with each key (run.sh starts one), so
// alternating 'a' and 'b' changes those pixels every time.
//
// Usage: velnor-key-latency-probe WINDOW_TITLE SAMPLES
// Prints one JSON line {"samples", "missed", "median_ms", "p90_ms", "min_ms"}.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The area read back: enough for the first cell and the cursor beside it in
// every terminal measured, small enough that one read costs little.
constexpr int kProbeWidth = 64;
constexpr int kProbeHeight = 40;

std::optional<Window> findWindow(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

class Corner {
public:
    Corner(Display* display, Window window) : m_display(display) {
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &m_x, &m_y,
                              &child);
    }

    // Reads from the root window, so what is compared is what is on screen,
    // whichever way (X drawing, GLX) the terminal put it there.
    std::vector<char> grab() const {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), m_x, m_y, kProbeWidth,
                                  kProbeHeight, AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<char> pixels(image->data,
                                 image->data + size_t(image->bytes_per_line) * kProbeHeight);
        XDestroyImage(image);
        return pixels;
    }

private:
    Display* m_display;
    int m_x = 0;
    int m_y = 0;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velnor-key-latency-probe WINDOW_TITLE SAMPLES\n");
        return 2;
    }
    const std::string title = argv[1];
    const int samples = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "no X display with XTEST\n");
        return 1;
    }

    std::optional<Window> window;
    for (int attempt = 0; attempt < 300 && !window; ++attempt) {
        window = findWindow(display, DefaultRootWindow(display), title);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
        std::fprintf(stderr, "no window titled %s\n", title.c_str());
        return 1;
    }
    // Without a window manager nobody gives the window the keyboard: we do.
    XRaiseWindow(display, *window);
    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    XWarpPointer(display, None, *window, 0, 0, 0, 0, 100, 100);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const Corner corner(display, *window);
    const KeyCode keys[2] = {XKeysymToKeycode(display, XK_a), XKeysymToKeycode(display, XK_b)};
    std::mt19937 random(7);
    std::vector<double> latencies;
    int missed = 0;
    constexpr int kWarmUp = 5;
    for (int i = 0; i < samples + kWarmUp; ++i) {
        // Waits a little, at random, so keys do not fall in step with the
        // terminals' frame clocks, and until the corner has settled.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 17000));
        std::vector<char> before = corner.grab();
        for (std::vector<char> again = corner.grab(); again != before; again = corner.grab()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            before = again;
        }

        const auto pressedAt = Clock::now();
        XTestFakeKeyEvent(display, keys[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, keys[i % 2], False, CurrentTime);
        XFlush(display);
        std::optional<double> latency;
        while (Clock::now() - pressedAt < std::chrono::seconds(2)) {
            if (corner.grab() != before) {
                latency =
                    std::chrono::duration<double, std::milli>(Clock::now() - pressedAt).count();
                break;
            }
        }
        if (i < kWarmUp)
            continue;
        if (latency)
            latencies.push_back(*latency);
        else
            ++missed;
    }
    XCloseDisplay(display);
    if (latencies.empty()) {
        std::fprintf(stderr, "the window never changed after a key\n");
        return 1;
    }
    std::printf("{\"samples\": %zu, \"missed\": %d, \"median_ms\": %.3f, \"p90_ms\": %.3f, "
                "\"min_ms\": %.3f}\n",
                latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.9),
                *std::min_element(latencies.begin(), latencies.end()));
    return 0;
}
