// What the tests of the library over the network share: a kxdevice program
// on a free loopback port whose faults are scripted through its control
// API, logins into it through the SDK's network login, and the library's
// calls with the arguments a test usually wants.
#ifndef TESTS_NETWORK_NETWORKDEVICE_H
#define TESTS_NETWORK_NETWORKDEVICE_H

#include <chrono>
#include <string>
#include <vector>

#include <json/json.h>

#include "ConfigDevice.h"
#include "KxdeviceProcess.h"
#include "SimFixture.h"

#include "Elapsed.h"

namespace nettest {

using testsupport::Call;

extern const char* const kUser;
// The margin a failed call may take past its time-out: generous, so that a
// loaded machine does not fail the tests, and still far below a hang.
const long kMarginMs = 1500;

// A kxdevice with the tests' account (digest authentication on).
class ServedDevice {
public:
    // Starts it with `args` besides --port; a start that fails fails the
    // test, and Started() says so.
    explicit ServedDevice(const std::vector<std::string>& args = {});

    bool Started() const { return m_process.Started(); }
    int Port() const { return m_process.Port(); }

    // Adds "METHOD=KIND[:ARG]" through the control API; a refusal fails the
    // test.
    void AddFault(const std::string& fault);
    // Lifts every fault.
    void ClearFaults();

    // A network login with the tests' account and `capTimeoutMs`; 0 (and a
    // failure of the test) when it is refused.
    long Login(int capTimeoutMs) const;

private:
    void Control(const std::string& method, const std::string& body);

    kxtest::KxdeviceProcess m_process;
};

// An SDK login, logged out when it goes.
class Login {
public:
    explicit Login(long handle) : m_handle(handle) {}
    ~Login();
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    long Handle() const { return m_handle; }

private:
    long m_handle;
};

// QueryConfig with the arguments of `call`; a false result fails the test.
Json::Value Query(CKXConfigDevice& config, const std::string& name, const Call& call = Call());
// SetConfig with the arguments of `call`; a false result fails the test.
void Set(CKXConfigDevice& config, const std::string& name, const Json::Value& item, const Call& call = Call());

// The channel's configuration table as the device holds it, asked straight
// through the SDK; null when the call fails.
Json::Value DeviceTable(long handle, int channel);

// Sets this thread's SDK error to SDK_ERR_INVALID_HANDLE (a logout of no
// login): the error stays until another call fails, so a code read after a
// call is that call's only when something else stood there before.
void MarkLastError();

using testsupport::MsSince;  // milliseconds since a start

}  // namespace nettest

#endif
