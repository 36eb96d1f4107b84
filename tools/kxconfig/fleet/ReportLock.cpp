#include "fleet/ReportLock.h"

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "platform/LockRetry.h"
#include "platform/Platform.h"
#include "common/Files.h"

namespace kxconfig {

ReportLock::ReportLock(const std::string& path) {
    if (path.empty()) return;
    CheckReplaceable(path, "report");
    const std::string lockPath = kxcommon::FollowLinks(path) + ".lock";
    std::string reason;
    // No wait: the other run may go on for hours.
    m_lock = platform::LockFile(lockPath, 0, reason);
    if (m_lock != 0) return;
    if (reason == platform::LockBusy(0)) {
        throw UsageError("another run is writing the report " + path + " (it holds " + lockPath + ")");
    }
    throw UsageError("cannot lock the report " + path + " (" + lockPath + "): " + reason);
}

ReportLock::~ReportLock() { platform::UnlockFile(m_lock); }

}  // namespace kxconfig
