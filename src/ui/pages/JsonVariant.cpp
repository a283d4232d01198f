/*
 * Converts between nlohmann ordered JSON and QVariant in both directions, recursing through arrays
 * and objects. jsonToVariant keeps signed and unsigned integers as 64-bit variants and turns null,
 * discarded and binary values into an invalid QVariant. variantToJson maps the common metatypes
 * directly, turns whole doubles back into integers, and for other types tries a map, then a list,
 * and finally falls back to text.
 */
#include "JsonVariant.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace velnor {

QVariant jsonToVariant(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    // Null and discarded both become an invalid QVariant, which variantToJson turns back into
    // null.
    case nlohmann::json::value_t::discarded: return {};
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer: return QVariant::fromValue(value.get<qint64>());
    case nlohmann::json::value_t::number_unsigned: return QVariant::fromValue(value.get<quint64>());
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::string: return QString::fromStdString(value.get<std::string>());
    // Binary values have no QML form and are dropped.
    case nlohmann::json::value_t::binary: return {};
    case nlohmann::json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& element : value)
            list.append(jsonToVariant(element));
        return list;
    }
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        // QVariantMap sorts its keys, so the JSON field order is lost here and variantToJson
        // writes objects back in key order.
        for (const auto& [key, element] : value.items())
            map.insert(QString::fromStdString(key), jsonToVariant(element));
        return map;
    }
    }
    return {};
}

nlohmann::ordered_json variantToJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    // Int and LongLong both widen to a signed 64-bit integer.
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // A record that passed through JavaScript carries its integers as
        // doubles; timestamps and ports must be written back as integers.
        const double number = value.toDouble();
        // Above 2^53 not every whole double is an exact integer, so larger values stay doubles;
        // 22.0 becomes 22, while 22.5 and 1e20 stay as they are.
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        if (std::trunc(number) == number && std::fabs(number) <= exactLimit)
            return static_cast<qint64>(number);
        return number;
    }
    // Text is written as UTF-8.
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QVariantList: {
        auto array = nlohmann::ordered_json::array();
        for (const QVariant& element : value.toList())
            array.push_back(variantToJson(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        auto object = nlohmann::ordered_json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = variantToJson(it.value());
        return object;
    }
    default:
        break;
    }
    // Values that arrive from QML wrapped in a JS value (QJSValue) convert here.
    if (value.canConvert<QVariantMap>())
        return variantToJson(value.toMap());
    if (value.canConvert<QVariantList>())
        return variantToJson(value.toList());
    // Any other value is stored as its text form.
    return value.toString().toStdString();
}

} // namespace velnor
