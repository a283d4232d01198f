#include "KeyTypeDetection.h"

#include <QRegularExpression>

namespace velnor {

std::optional<QString> detectKeyType(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;

    // PEM labels are matched as typed; only the OpenSSH body names below are
    // looked up case-insensitively.
    if (text.contains(QLatin1String("BEGIN RSA PRIVATE KEY")))
        return QStringLiteral("RSA");
    if (text.contains(QLatin1String("BEGIN EC PRIVATE KEY")))
        return QStringLiteral("ECDSA");
    if (!text.contains(QLatin1String("BEGIN OPENSSH PRIVATE KEY")))
        return QStringLiteral("Not Supported");

    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("ssh-ed")))
        return QStringLiteral("Ed25519");
    if (lower.contains(QLatin1String("ssh-rsa")))
        return QStringLiteral("RSA");
    if (lower.contains(QLatin1String("ecdsa")))
        return QStringLiteral("ECDSA");
    // An OpenSSH body is Base64 and rarely names its algorithm in clear; the
    // modern default is Ed25519.
    return QStringLiteral("Ed25519");
}

QString keyTitleFromFileName(const QString& fileName)
{
    static const QRegularExpression keyExtension(QStringLiteral("\\.(pem|key|pub)$"));
    QString title = fileName;
    title.remove(keyExtension);
    return title;
}

} // namespace velnor
