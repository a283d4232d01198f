#pragma once

#include <QByteArray>
#include <string>
#include <vector>

namespace velnor::bench {

// The five kinds of output the terminal is measured with. Each generator makes
// `size` bytes of what a remote program would print for it.
struct Payload {
    std::string name;
    QByteArray bytes;
};

std::vector<Payload> makePayloads(qsizetype size);

} // namespace velnor::bench
