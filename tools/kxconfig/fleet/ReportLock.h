// The hold of a fleet run on its report: before any device is contacted
// the report must be a file the run can replace, and no other run may be
// writing it, or two runs would each overwrite the other's record. The lock
// is "REPORT.lock" beside the report (with its links followed), held until
// the run ends, however it ends; the lock file stays.
#ifndef KXCONFIG_FLEET_REPORTLOCK_H
#define KXCONFIG_FLEET_REPORTLOCK_H

#include <cstdint>
#include <string>

namespace kxconfig {

class ReportLock {
public:
    // `path` "" holds nothing. Throws UsageError when the report cannot be
    // written, or another run holds it.
    explicit ReportLock(const std::string& path);
    ~ReportLock();
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

private:
    std::intptr_t m_lock = 0;
};

}  // namespace kxconfig

#endif
