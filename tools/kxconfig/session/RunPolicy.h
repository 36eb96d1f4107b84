// What every driver of a session (a run of commands, a fleet device's job,
// the page) says of a device's failures, in one place: a failed SDK call in
// the connection's own words, a commit the device did not take, and the
// items that verification found the device did not store as sent.
#ifndef KXCONFIG_RUNPOLICY_H
#define KXCONFIG_RUNPOLICY_H

#include <string>

#include "session/DeviceConnection.h"
#include "core/Errors.h"
#include "session/Results.h"

namespace kxconfig {

class RunPolicy {
public:
    explicit RunPolicy(const DeviceConnection& connection) : m_connection(connection) {}

    // The message of `error`: what the tool was doing and the cause as the
    // connection names it ("reading BitRate: http://10.0.0.5:80 did not
    // answer within 500 ms"), or the tool's own account where the
    // connection names none.
    std::string Explained(const DeviceError& error) const;

    // The message for a commit that the device did not take (result sent
    // something, and was not accepted). It says when the edits may have
    // reached the device all the same.
    std::string CommitRefusal(const CommitResult& result) const;

    // Whether a commit that failed with `sdkError` may still have reached
    // the device: the request was sent, and its reply was lost.
    static bool Unconfirmed(int sdkError);

    // The items of a verified commit that the device did not store as sent,
    // "BitRate adapted by the device (sent 99999, device holds 8192)", joined
    // by "; "; "" when every item was applied.
    static std::string VerifyFaults(const CommitResult& result);

private:
    const DeviceConnection& m_connection;
};

}  // namespace kxconfig

#endif
