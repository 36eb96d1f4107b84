// The built kxdevice started for a benchmark on free ports of 127.0.0.1,
// and stopped (killed if it must be) when the benchmark is done with it.
#ifndef BENCH_NETWORK_KXDEVICESERVER_H
#define BENCH_NETWORK_KXDEVICESERVER_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace netbench {

extern const char* const kUser;
extern const char* const kPassword;

// This process's environment with the password for kxdevice and kxconfig.
std::vector<std::string> PasswordEnvironment();

class KxdeviceServer {
public:
    // Starts kxdevice with `args` and waits (bounded) until it listens;
    // its standard error (the request log) goes to `errPath`.
    KxdeviceServer(const std::vector<std::string>& args, const std::string& errPath);
    ~KxdeviceServer();
    KxdeviceServer(const KxdeviceServer&) = delete;
    KxdeviceServer& operator=(const KxdeviceServer&) = delete;

    // One port per device served, in order.
    const std::vector<int>& Ports() const { return m_ports; }

private:
    pid_t m_pid = -1;
    std::vector<int> m_ports;
};

}  // namespace netbench

#endif
