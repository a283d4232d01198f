/*
 * Helpers that read host records for the hosts page: the list of label chips, a port typed into
 * the editor turned into a number, and the port a stored record shows in that editor. Each works
 * on nlohmann JSON values and falls back to a default instead of failing when a field is absent or
 * malformed.
 */
#include "HostFields.h"

#include "RecordFields.h"

#include <QSet>

namespace velnor {

QStringList hostLabels(const nlohmann::ordered_json& hosts)
{
    QStringList labels{allLabel};
    if (!hosts.is_array())
        return labels;
    // Seeding the set with allLabel keeps a host labelled "All" from adding a second chip; labels
    // prod, All, prod, dev give All, prod, dev.
    QSet<QString> seen{allLabel};
    for (const auto& host : hosts) {
        const auto label = textField(host, "label");
        if (!label || seen.contains(*label))
            continue;
        seen.insert(*label);
        labels.append(*label);
    }
    return labels;
}

qint64 parsePort(const QString& text)
{
    constexpr qint64 fallback = 22;
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    // The size check needs a digit after the prefix, so "0x" alone stays in base 10, fails to
    // parse and gives 22.
    if (digits.size() > 2 && digits.front() == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
        base = 16;
        digits = digits.mid(2);
    }
    // Qt's own parsers accept a sign and white space inside the digits; only
    // bare digits may follow the prefix here.
    if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-' || digits.front().isSpace())
        return fallback;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, base);
    if (!ok)
        return fallback;
    // The sign is applied after parsing, so "-0x1F" gives -31; no range is checked here, so 70000
    // or -5 come back as they are.
    return negative ? -value : value;
}

QString portText(const nlohmann::ordered_json& host)
{
    if (host.is_object()) {
        const auto it = host.find("port");
        if (it != host.end()) {
            if (it->is_number_integer())
                return QString::number(it->get<qint64>());
            // A float port is rounded to a whole number for display, so 22.0 shows as "22" and
            // 22.6 as "23".
            if (it->is_number_float())
                return QString::number(it->get<double>(), 'f', 0);
            if (it->is_string())
                return QString::fromStdString(it->get<std::string>());
        }
    }
    return QStringLiteral("22");
}

} // namespace velnor
