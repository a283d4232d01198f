#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace velnor {

// "All" is the label value that means "no label".
inline const QString allLabel = QStringLiteral("All");

// "All" followed by every distinct text label of the hosts, in the order each
// first occurs. Absent, non-text and "All" labels add nothing.
QStringList hostLabels(const nlohmann::ordered_json& hosts);

// Reads the port field as a whole number: surrounding white space and an
// optional sign are allowed, "0x" introduces hexadecimal. Anything else,
// including a number too large for 64 bits, gives the SSH default 22.
qint64 parsePort(const QString& text);

// The port as the editor shows it: the stored number in decimal, a stored text
// as it is (records from elsewhere may carry one), "22" otherwise.
QString portText(const nlohmann::ordered_json& host);

} // namespace velnor
