#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// Vault records may come from another device or an older version: any key can
// be missing or hold a value of the wrong type. Screens read them only through
// these helpers so that such a record shows its fallback instead of throwing.

inline std::optional<QString> textField(const nlohmann::ordered_json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

inline QString textField(const nlohmann::ordered_json& record, const char* key, const QString& fallback)
{
    return textField(record, key).value_or(fallback);
}

inline nlohmann::ordered_json toJson(const QString& text)
{
    return text.toStdString();
}

} // namespace velnor
