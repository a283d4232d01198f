#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace velnor {

enum class VirtualKeyType { Character, Action, Toggle };

// One key of the virtual key bar. `icon` names a Material icon ligature; an
// empty icon means the label is shown.
struct VirtualKeyData {
    QString label;
    std::optional<QString> sequence;
    QString icon;
    VirtualKeyType type;
};

// The bar's keys in display order, left to right.
const std::vector<VirtualKeyData>& virtualKeys();

} // namespace velnor
