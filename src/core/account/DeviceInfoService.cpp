/*
 * Builds the device_info object from Linux system files: the machine id becomes an
 * application-specific id, os-release (or lsb-release as a last resort) gives the name and version
 * text, and the build's version is passed in. readOptionalFile separates absent files, which fall
 * back to defaults field by field, from unreadable ones, which throw Failure. getDeviceInfo
 * catches every Failure, whether from a file or from the HMAC, and answers the all-unknown object
 * instead, so callers never see a Failure from it.
 */
#include "account/DeviceInfoService.h"

#include "Failure.h"

#include <QFile>
#include <array>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <optional>

#ifndef VELNOR_APP_VERSION
#error "VELNOR_APP_VERSION must be defined by the build"
#endif

namespace velnor {
namespace {

// Velnor's own application id for deriving its machine-specific id. Changing it
// changes every device's id, so it is fixed for good.
constexpr std::array<unsigned char, 16> kApplicationId = {
    0x5a, 0x24, 0x82, 0x27, 0xfa, 0x80, 0x46, 0x48, 0x8d, 0x7a, 0xb7, 0xd2, 0xbb, 0x26, 0x9c, 0x5a};

// The file's content, or nothing when it does not exist. A file that exists but
// cannot be read is a failure of the device facts.
std::optional<QByteArray> readOptionalFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // An existing file that cannot be opened throws instead of counting as absent, which sends
    // getDeviceInfo to its fallback object.
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read ") + path);
    // These are tiny system files; the cap keeps a strange /etc from costing memory.
    return file.read(64 * 1024);
}

// One value of an os-release style file (KEY=value, optionally quoted).
std::optional<QString> releaseField(const QByteArray& content, const QByteArray& key) {
    // The first line whose trimmed text starts with KEY= wins; a PRETTY_NAME= line never matches
    // the key NAME because the '=' is part of the prefix.
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1);
        // Quotes are removed only when the same quote both opens and closes a value of two or more
        // bytes; single-quoted values keep their backslashes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            const bool doubleQuoted = value.front() == '"';
            value = value.mid(1, value.size() - 2);
            if (doubleQuoted) {
                QByteArray unescaped;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    // A backslash is dropped and the next byte is kept literally, so "Fedora
                    // \"X\"" gives Fedora "X"; a backslash as the final byte stays.
                    if (value[i] == '\\' && i + 1 < value.size())
                        ++i;
                    unescaped += value[i];
                }
                value = unescaped;
            }
        }
        return QString::fromUtf8(value);
    }
    return std::nullopt;
}

} // namespace

DeviceInfoService::DeviceInfoService(QString appVersion, DeviceFactSources sources)
    : m_appVersion(std::move(appVersion)), m_sources(std::move(sources)) {}

DeviceInfoService& DeviceInfoService::instance() {
    static DeviceInfoService service(QStringLiteral(VELNOR_APP_VERSION));
    return service;
}

QString DeviceInfoService::appSpecificMachineId(const QString& machineIdText) {
    const QByteArray hex = machineIdText.trimmed().toLatin1();
    const QByteArray machineId = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so the round trip rejects any text that is
    // not exactly 32 hex digits even when its length is 32; upper-case digits pass because only
    // the lower-case form is compared.
    if (hex.size() != 32 || machineId.size() != 16 || machineId.toHex() != hex.toLower())
        return QStringLiteral("unknown");

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!HMAC(EVP_sha256(), machineId.constData(), machineId.size(), kApplicationId.data(),
              kApplicationId.size(), digest, &digestLength))
        throw Failure(QStringLiteral("Cannot derive the device id"));
    // Shaped as a random (version 4) UUID, exactly as systemd does.
    digest[6] = (digest[6] & 0x0F) | 0x40;
    // Sets the variant bits, so 0xFF becomes 0xBF, while the line above turns for example 0xAB
    // into 0x4B; only the first 16 digest bytes are kept.
    digest[8] = (digest[8] & 0x3F) | 0x80;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex());
}

nlohmann::ordered_json DeviceInfoService::getDeviceInfo() const {
    try {
        const auto machineId = readOptionalFile(m_sources.machineIdPath);
        std::optional<QByteArray> osRelease;
        for (const QString& path : m_sources.osReleasePaths) {
            // The search stops at the first path that exists, even when that file is empty; the
            // fields missing from it then take their fallbacks.
            if ((osRelease = readOptionalFile(path)))
                break;
        }
        std::optional<QString> name, prettyName;
        if (osRelease) {
            name = releaseField(*osRelease, "NAME");
            prettyName = releaseField(*osRelease, "PRETTY_NAME");
        }
        // Only the version text consults lsb-release; the name goes straight to "Linux" when
        // os-release has no NAME.
        if (!prettyName) {
            if (const auto lsb = readOptionalFile(m_sources.lsbReleasePath))
                prettyName = releaseField(*lsb, "DISTRIB_DESCRIPTION");
        }
        const QString fallbackName = QStringLiteral("Linux");
        return {
            {"device_id", (machineId ? appSpecificMachineId(QString::fromLatin1(*machineId))
                                     : QStringLiteral("unknown"))
                              .toStdString()},
            {"device_name", name.value_or(fallbackName).toStdString()},
            {"device_type", "linux"},
            {"device_os_version", prettyName.value_or(fallbackName).toStdString()},
            {"app_version", m_appVersion.toStdString()},
        };
    } catch (const Failure&) {
        // Any Failure reaching here, from an unreadable file or from the HMAC, replaces every
        // fact, not only the one that failed.
        return _getDefaultDeviceInfo(m_appVersion);
    }
}

nlohmann::ordered_json DeviceInfoService::_getDefaultDeviceInfo(const QString& appVersion) {
    return {
        {"device_id", "unknown"},
        {"device_name", "Unknown Device"},
        {"device_type", "unknown"},
        {"device_os_version", "unknown"},
        {"app_version", appVersion.toStdString()},
    };
}

} // namespace velnor
