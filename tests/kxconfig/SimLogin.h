// A simulated device from the built-in profile, logged in through the SDK
// for the length of a test, with the few scripted faults and counts that the
// session tests use.
#ifndef TESTS_KXCONFIG_SIMLOGIN_H
#define TESTS_KXCONFIG_SIMLOGIN_H

#include <cstddef>
#include <memory>

namespace simdevice {
class CFaultyDevice;
class CLoggedDevice;
}  // namespace simdevice

namespace kxtest {

class SimLogin {
public:
    SimLogin();
    ~SimLogin();
    SimLogin(const SimLogin&) = delete;
    SimLogin& operator=(const SimLogin&) = delete;

    long Handle() const { return m_handle; }

    // The device fails the next `count` commit requests (every one when
    // negative) with `errorCode`.
    void FailCommits(int errorCode, int count = 1);

    // The commit requests that reached the device.
    std::size_t Commits() const;

private:
    std::shared_ptr<simdevice::CFaultyDevice> m_faults;
    std::shared_ptr<simdevice::CLoggedDevice> m_log;  // every request, failed ones too
    long m_handle = 0;
};

}  // namespace kxtest

#endif
