/*
 * Checks how DeviceInfoService builds its device facts from files named by path. It hashes a
 * machine id into an app-specific id, takes a name and OS version from the first readable
 * os-release candidate or else an lsb-release file, and adds the app version passed in. Each test
 * writes those files into a temporary directory through the fixture, or names paths that were
 * never created, and then compares the resulting JSON.
 */
#include "account/DeviceInfoService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velnor::DeviceInfoService;

namespace {

class DeviceInfoTest : public testing::Test {
protected:
    // Writes the content to a file of that name in the temporary directory and returns its path. A
    // failed open is reported, but the path is still returned.
    QString put(const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // A path inside the temporary directory that no test creates, standing for a missing file.
    QString absent(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

// Reference vector from `systemd-id128 machine-id --app-specific=<Velnor's id>`
// on a machine with this machine id.
TEST(DeviceId, MatchesSystemdAppSpecificId) {
    EXPECT_EQ(DeviceInfoService::appSpecificMachineId(
                  QStringLiteral("3d1219c7c4c5404aaa1f6d2a48adfda4\n")),
              "6cf3728c741e4f5e9f4a5b586f8aa501");
    // An empty id, one that is too short and one with characters outside hex must each give the
    // placeholder rather than a hash.
    for (const char* bad : {"", "3d1219c7", "zz1219c7c4c5404aaa1f6d2a48adfda4"})
        EXPECT_EQ(DeviceInfoService::appSpecificMachineId(QLatin1String(bad)), "unknown") << bad;
}

TEST_F(DeviceInfoTest, ReadsOsReleaseWithQuotesAndFallsBackToLsbRelease) {
    const QString machineId = put("machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    const QString osRelease = put("os-release", "ID=debian\nNAME=\"Debian GNU/Linux\"\n"
                                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    DeviceInfoService service(QStringLiteral("1.2.3"),
                              {machineId, {absent("missing"), osRelease}, absent("lsb")});
    EXPECT_EQ(
        service.getDeviceInfo().dump(),
        R"x({"device_id":"6cf3728c741e4f5e9f4a5b586f8aa501","device_name":"Debian GNU/Linux",)x"
        R"x("device_type":"linux","device_os_version":"Debian GNU/Linux 12 (bookworm)",)x"
        R"x("app_version":"1.2.3"})x");

    const QString nameOnly = put("os-release-2", "NAME=Arch\n");
    const QString lsb = put("lsb-release", "DISTRIB_DESCRIPTION='Arch Linux rolling'\n");
    // With only NAME in os-release, the OS version comes from DISTRIB_DESCRIPTION in lsb-release,
    // with its single quotes removed.
    DeviceInfoService fallback(QStringLiteral("1.2.3"), {absent("no-id"), {nameOnly}, lsb});
    const auto info = fallback.getDeviceInfo();
    EXPECT_EQ(info["device_id"], "unknown"); // the other facts stay
    EXPECT_EQ(info["device_name"], "Arch");
    EXPECT_EQ(info["device_os_version"], "Arch Linux rolling");
}

TEST_F(DeviceInfoTest, MissingFactsReadAsLinuxAndUnreadableOnesGiveTheFallback) {
    // Every path is missing, so the name and the version both read as Linux.
    DeviceInfoService bare(QStringLiteral("1.0.0"), {absent("a"), {absent("b")}, absent("c")});
    EXPECT_EQ(bare.getDeviceInfo()["device_name"], "Linux");
    EXPECT_EQ(bare.getDeviceInfo()["device_os_version"], "Linux");

    // A directory where the file should be exists but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("unreadable")));
    DeviceInfoService broken(
        QStringLiteral("1.0.0"),
        {absent("a"), {dir.filePath(QStringLiteral("unreadable"))}, absent("c")});
    // A read failure is not treated like a missing file: the whole result falls back to the
    // default record for that version.
    EXPECT_EQ(broken.getDeviceInfo(),
              DeviceInfoService::_getDefaultDeviceInfo(QStringLiteral("1.0.0")));
    EXPECT_EQ(broken.getDeviceInfo()["device_name"], "Unknown Device");
}

} // namespace
