/*
 * Builds the benchmark payloads by repeatedly calling a piece-writing lambda until each buffer
 * reaches the requested size. Each payload gets its own generator with the same fixed seed, so
 * every call produces identical bytes. The five payloads come back in a fixed order, and callers
 * pick them by index.
 */
#include "Payloads.h"

#include <QString>
#include <functional>
#include <random>

namespace velnor::bench {

namespace {

QByteArray fill(qsizetype size, const std::function<void(QByteArray&, std::mt19937&)>& piece) {
    QByteArray out;
    out.reserve(size + 4096);
    std::mt19937 random(42);
    // The last piece can run past `size`, so the result is at least `size` bytes; a size of zero
    // or less gives an empty array.
    while (out.size() < size)
        piece(out, random);
    return out;
}

} // namespace

std::vector<Payload> makePayloads(qsizetype size) {
    std::vector<Payload> payloads;
    payloads.push_back({"ascii-lines", fill(size, [](QByteArray& out, std::mt19937& r) {
                            // Lines are 20 to 109 random lowercase letters, each ended by CRLF.
                            const int len = 20 + int(r() % 90);
                            for (int i = 0; i < len; ++i)
                                out += char('a' + r() % 26);
                            out += "\r\n";
                        })});
    payloads.push_back({"sgr-words", fill(size, [](QByteArray& out, std::mt19937& r) {
                            // Each word gets a random foreground colour, SGR 31 to 37, and is
                            // reset after it.
                            out += "\033[" + QByteArray::number(31 + r() % 7) + "m";
                            for (int i = 0, len = 3 + int(r() % 8); i < len; ++i)
                                out += char('a' + r() % 26);
                            // About one word in twelve ends the line; the rest are followed by a
                            // space.
                            out += (r() % 12 == 0) ? "\033[0m\r\n" : "\033[0m ";
                        })});
    // It is static so the UTF-8 encoding is done only once, and the capture-free lambda can use
    // it.
    static const QByteArray mixed = QStringLiteral("漢字かなカナ한글😀🚀✓ ").toUtf8();
    payloads.push_back({"cjk-emoji", fill(size, [](QByteArray& out, std::mt19937& r) {
                            for (int i = 0; i < 20; ++i)
                                out += mixed;
                            out += (r() % 2) ? "\r\n" : "";
                        })});
    payloads.push_back({"256-colour-cells", fill(size, [](QByteArray& out, std::mt19937& r) {
                            // A full 120 x 40 screen redrawn from the top, every cell coloured.
                            out += "\033[H";
                            // Matches the 120 x 40 screen the benchmarks use, so each piece
                            // redraws the whole screen.
                            for (int row = 0; row < 40; ++row) {
                                for (int col = 0; col < 120; ++col)
                                    out += "\033[38;5;" + QByteArray::number(r() % 256) + ";48;5;" +
                                           QByteArray::number(r() % 256) + "m#";
                                out += "\033[0m\r\n";
                            }
                        })});
    payloads.push_back({"truecolor-chars", fill(size, [](QByteArray& out, std::mt19937& r) {
                            // 119 characters from '!' to 'z', plus CRLF, keep each line within 120
                            // columns.
                            for (int i = 0; i < 119; ++i)
                                out += "\033[38;2;" + QByteArray::number(r() % 256) + ';' +
                                       QByteArray::number(r() % 256) + ';' +
                                       QByteArray::number(r() % 256) + "m" + char('!' + r() % 90);
                            out += "\033[0m\r\n";
                        })});
    return payloads;
}

} // namespace velnor::bench
