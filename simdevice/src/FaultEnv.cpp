#include <mutex>
#include <random>

#include "SimFaults.h"

namespace simdevice {

namespace {

class SystemEnv : public IFaultEnv {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

    int Percent() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_percent(m_engine);
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine{std::random_device{}()};
    std::uniform_int_distribution<int> m_percent{0, 99};
};

}  // namespace

IFaultEnv::~IFaultEnv() = default;

std::shared_ptr<IFaultEnv> SystemFaultEnv() {
    static const std::shared_ptr<IFaultEnv> env = std::make_shared<SystemEnv>();
    return env;
}

}  // namespace simdevice
