// The device that a run works on, as the run sees it: a login that the
// library's objects use, and the device's state kept across runs where the
// tool keeps it. Which device it is (simulated in this process, or another)
// is chosen once, in main.
#ifndef KXCONFIG_DEVICECONNECTION_H
#define KXCONFIG_DEVICECONNECTION_H

#include <string>
#include <vector>

namespace kxconfig {

class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;

    // Logs in on the first call and returns the nonzero login handle; later
    // calls return the same handle until Logout. Throws DeviceError when the
    // device cannot be logged into.
    virtual long Login() = 0;

    // Ends the login, if there is one. Implementations log out when they are
    // destroyed too.
    virtual void Logout() = 0;

    // Called just before a commit reads the device again (see
    // CommitWindow), and EndCommit after it is done: where the tool keeps
    // the device's state, the state is locked against other runs from here
    // to EndCommit, and the device brought up to what they committed since
    // this run read it. Throws UsageError when the lock cannot be had.
    virtual void BeginCommit() {}
    virtual void EndCommit() {}

    // Called after a commit the device accepted, before its result is
    // shown: keeps the device as it is now for a later run, where the tool
    // keeps the device's state; does nothing for a device that keeps its
    // own. Throws DeviceError when the state cannot be written.
    virtual void SaveState() = 0;

    // The device as a captured profile names it: its model where the
    // connection knows it, else where it was reached.
    virtual std::string Name() const = 0;

    // The cause of a failed SDK call with `sdkError`, as one line that
    // names the device ("http://10.0.0.5:80 did not answer within 500 ms"),
    // or "" to keep the tool's own account of the failure.
    virtual std::string Explain(int sdkError) const = 0;

    // The services the device offers, one line each ("Media2 2.60 at
    // http://10.0.0.5/onvif/media2_service"), for "kxconfig info"; none
    // where the connection does not know them.
    virtual std::vector<std::string> Services() const { return {}; }

    // What the last commits changed beyond what was asked, one sentence
    // each (a setting shared with other streams), said once.
    virtual std::vector<std::string> TakeNotices() { return {}; }
};

// BeginCommit for as long as it lives.
class CommitWindow {
public:
    explicit CommitWindow(DeviceConnection& connection) : m_connection(connection) { m_connection.BeginCommit(); }
    ~CommitWindow() { m_connection.EndCommit(); }
    CommitWindow(const CommitWindow&) = delete;
    CommitWindow& operator=(const CommitWindow&) = delete;

private:
    DeviceConnection& m_connection;
};

}  // namespace kxconfig

#endif
