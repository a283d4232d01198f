#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace velnor {

// Where the Linux device facts are read from; tests point these at their own files.
struct DeviceFactSources {
    QString machineIdPath = QStringLiteral("/etc/machine-id");
    QStringList osReleasePaths = {QStringLiteral("/etc/os-release"),
                                  QStringLiteral("/usr/lib/os-release")};
    QString lsbReleasePath = QStringLiteral("/etc/lsb-release");
};

// Describes this device in the `device_info` object sent with sign-in, sign-up
// and e-mail verification.
class DeviceInfoService {
public:
    explicit DeviceInfoService(QString appVersion, DeviceFactSources sources = {});

    // The process-wide instance, reporting this build's version.
    static DeviceInfoService& instance();

    // device_id, device_name, device_type, device_os_version, app_version. When
    // the device facts cannot be read, the fallback object instead.
    nlohmann::ordered_json getDeviceInfo() const;

    static nlohmann::ordered_json _getDefaultDeviceInfo(const QString& appVersion);

    // The machine id is confidential (anyone who learns it can correlate the
    // machine across applications), so only an id derived from it for this
    // application leaves the device: the value systemd's
    // sd_id128_get_machine_app_specific() gives for Velnor's application id, as
    // 32 lower-case hex digits. "unknown" when the text is not a machine id.
    static QString appSpecificMachineId(const QString& machineIdText);

private:
    QString m_appVersion;
    DeviceFactSources m_sources;
};

} // namespace velnor
