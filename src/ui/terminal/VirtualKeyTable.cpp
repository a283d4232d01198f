/*
 * Converts each entry of virtualKeys() into a map for QML, keeping the table's order; `sequence`
 * is added only when the key has one, and any type other than Toggle or Action reads as
 * "character".
 */
#include "VirtualKeyTable.h"

#include "terminal/VirtualKeys.h"

namespace velnor {

QVariantList VirtualKeyTable::keys() const {
    QVariantList out;
    for (const VirtualKeyData& key : virtualKeys()) {
        QVariantMap entry{{"label", key.label}, {"icon", key.icon}};
        entry["type"] = key.type == VirtualKeyType::Toggle   ? QStringLiteral("toggle")
                        : key.type == VirtualKeyType::Action ? QStringLiteral("action")
                                                             : QStringLiteral("character");
        if (key.sequence)
            entry["sequence"] = *key.sequence;
        out << entry;
    }
    return out;
}

} // namespace velnor
