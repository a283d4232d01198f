#pragma once

#include <QString>
#include <optional>

namespace velnor {

// Names the kind of private key a pasted or imported text holds. The answer is
// only a hint shown to the user and stored as the key's `keyType`; it never
// decides whether a key is accepted. Returns nothing for blank text.
std::optional<QString> detectKeyType(const QString& text);

// The key title an imported file suggests: its name with a trailing ".pem",
// ".key" or ".pub" removed (case-sensitive, so "backup.PEM" stays as it is).
QString keyTitleFromFileName(const QString& fileName);

} // namespace velnor
