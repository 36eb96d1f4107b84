#include "fleet/Backup.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include <sys/stat.h>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "session/ItemTable.h"
#include "common/JsonText.h"

namespace kxconfig {

void BackupFolder::Create() const {
    if (mkdir(m_dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw UsageError("cannot make the backup folder " + m_dir + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (stat(m_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw UsageError("the backup folder " + m_dir + " is no folder");
    }
}

std::string BackupFolder::FileOf(const FleetDevice& device) const { return m_dir + "/" + device.name + ".json"; }

std::string BackupFolder::Save(const FleetDevice& device, const DeviceBackup& backup) const {
    const std::string path = FileOf(device);
    if (FileExists(path)) return path;
    Json::Value document;
    document["name"] = device.name;
    document["url"] = device.address.url;
    document["channel"] = backup.channel;
    document["items"] = Json::Value(Json::objectValue);
    for (const auto& item : backup.items) document["items"][item.first] = item.second;
    WriteFileAtomically(path, kxcommon::StyledJson(document), "backup file");
    return path;
}

DeviceBackup BackupFolder::Load(const FleetDevice& device) const {
    const std::string path = FileOf(device);
    if (!FileExists(path)) throw DeviceError("no backup of " + device.name + " in " + m_dir);
    std::string text;
    try {
        text = ReadTextFile(path, "backup file");
    } catch (const UsageError& error) {
        throw DeviceError(error.what());
    }
    Json::Value document;
    if (!kxcommon::ReadJsonObject(text, document) || !document["items"].isObject()) {
        throw DeviceError("backup file " + path + " is not a backup");
    }
    DeviceBackup backup;
    backup.channel = document["channel"].isInt() ? document["channel"].asInt() : 0;
    // In the order of the item table, so that a mode is set before the
    // choices that depend on it.
    for (const ItemInfo& info : g_items) {
        const char* name = info.name;
        if (document["items"].isMember(name)) backup.items.emplace_back(name, document["items"][name]);
    }
    return backup;
}

std::string DatedBackupDir(const std::string& reportPath) {
    const std::size_t slash = reportPath.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : reportPath.substr(0, slash == 0 ? 1 : slash);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    return (parent == "/" ? "" : parent) + "/kxconfig-backup-" + stamp;
}

}  // namespace kxconfig
