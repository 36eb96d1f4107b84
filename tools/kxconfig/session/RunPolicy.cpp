#include "session/RunPolicy.h"

#include "DeviceNetSdk.h"
#include "session/ItemValues.h"

namespace kxconfig {

std::string RunPolicy::Explained(const DeviceError& error) const {
    const std::string reason = error.SdkError() != 0 ? m_connection.Explain(error.SdkError()) : "";
    if (reason.empty()) return error.what();
    return (error.Doing().empty() ? "" : error.Doing() + ": ") + reason;
}

std::string RunPolicy::CommitRefusal(const CommitResult& result) const {
    const std::string channel = std::to_string(result.channel);
    const std::string reason = result.errorCode != 0 ? m_connection.Explain(result.errorCode) : "";
    std::string message = reason.empty() ? "commit refused by the device on channel " + channel + " (error code " +
                                               std::to_string(result.errorCode) + ")"
                                         : "commit of channel " + channel + ": " + reason;
    if (Unconfirmed(result.errorCode)) message += "; whether the device took the edits is unknown";
    return message;
}

// The request went out, and what came back does not say how it went.
bool RunPolicy::Unconfirmed(int sdkError) {
    switch (sdkError) {
        case SDK_ERR_TIMEOUT:
        case SDK_ERR_CONNECTION_LOST:
        case SDK_ERR_BAD_REPLY:
        case SDK_ERR_REPLY_TOO_LARGE: return true;
        default: return false;
    }
}

std::string RunPolicy::VerifyFaults(const CommitResult& result) {
    std::string faults;
    for (const VerifyEntry& entry : result.verify) {
        if (entry.verdict == Verdict::Applied) continue;
        if (!faults.empty()) faults += "; ";
        faults += std::string(entry.info->name) + " " + VerdictName(entry.verdict) +
                  (entry.verdict == Verdict::Adapted ? " by the device" : "") + " (sent " + DisplayValue(entry.sent) +
                  ", device holds " + DisplayValue(entry.device) + ")";
    }
    return faults;
}

}  // namespace kxconfig
