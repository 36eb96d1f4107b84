#include "fleet/Backup.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "fleet/DeviceFileName.h"
#include "platform/Platform.h"
#include "common/Files.h"
#include "session/ItemTable.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

namespace fs = std::filesystem;

// Named with a leading dot, which no device name has.
const char* const kPlanFile = "/.kxconfig-plan.json";
const char* const kDatedPrefix = "kxconfig-backup-";

std::string ParentOf(const std::string& reportPath) {
    const std::size_t slash = reportPath.rfind('/');
    return slash == std::string::npos ? "." : reportPath.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void BackupFolder::Create(const FleetPlan& plan) const {
    if (!platform::MakePrivateFolder(m_dir) && errno != EEXIST) {
        throw UsageError("cannot make the backup folder " + m_dir + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (stat(m_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw UsageError("the backup folder " + m_dir + " is no folder");
    }
    const std::string hash = PlanHash(plan);
    const std::string held = PlanOfBackup(m_dir);
    if (held == hash) return;
    if (!held.empty()) {
        // Its files hold the values from before another plan: this plan's
        // restore would put those back.
        throw UsageError("the backup folder " + m_dir + " holds the backups of another plan; name another --backup");
    }
    Json::Value document;
    document["plan"] = hash;
    document["commands"] = Json::Value(Json::arrayValue);
    for (const std::string& line : PlanLines(plan)) document["commands"].append(line);
    try {
        WriteFileAtomically(m_dir + kPlanFile, kxcommon::StyledJson(document), "backup folder's plan");
    } catch (const DeviceError& error) {
        throw UsageError(error.what());
    }
}

std::string BackupFolder::FileOf(const FleetDevice& device) const {
    const std::string fault = FileNameFault(device.name);
    if (!fault.empty()) throw DeviceError("no backup file for the device name " + device.name + ": it " + fault);
    return m_dir + "/" + device.name + ".json";
}

bool BackupFolder::Has(const FleetDevice& device) const { return FileExists(FileOf(device)); }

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

std::string PlanOfBackup(const std::string& dir) {
    Json::Value document;
    std::string text;
    std::string reason;
    if (!kxcommon::ReadRegularFile(dir + kPlanFile, kxcommon::kMaxInputBytes, text, reason)) return "";
    if (!kxcommon::ReadJsonObject(text, document) || !document["plan"].isString()) return "";
    return document["plan"].asString();
}

std::string DefaultBackupDir(const std::string& reportPath, const std::string& planHash) {
    const std::string parent = ParentOf(reportPath);
    const std::string prefix = (parent == "/" ? "" : parent) + "/" + kDatedPrefix;
    // The dated names sort as their dates do: the last match is the newest.
    std::string found;
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (name.compare(0, std::strlen(kDatedPrefix), kDatedPrefix) != 0 || !entry->is_directory(ignored)) continue;
        const std::string dir = prefix + name.substr(std::strlen(kDatedPrefix));
        if (PlanOfBackup(dir) == planHash && dir > found) found = dir;
    }
    if (!found.empty()) return found;
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::LocalTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    return prefix + stamp;
}

}  // namespace kxconfig
