#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>

namespace velnor {

// Vault records cross into QML as QVariantMaps (a host handed to the terminal
// page or to the host editor) and come back as JSON. Integers stay 64-bit
// integers both ways, so timestamps and ports survive the trip unchanged.
QVariant jsonToVariant(const nlohmann::ordered_json& value);
nlohmann::ordered_json variantToJson(const QVariant& value);

} // namespace velnor
