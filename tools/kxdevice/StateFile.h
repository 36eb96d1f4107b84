// The device's committed configuration kept across runs, in a file that is
// replaced whole (common/Files.h), so that a crash at any moment leaves the
// old state or the new one, never a mix.
#ifndef KXDEVICE_STATEFILE_H
#define KXDEVICE_STATEFILE_H

#include <memory>
#include <mutex>
#include <string>

namespace simdevice {
class CSimDevice;
}

namespace kxdevice {

// The name that kxdevice's temporary files carry (".NAME.kxdevice-XXXXXX").
extern const char* const kTemporaryTag;  // "kxdevice"

// Saves the device's profile to one state file; thread-safe, and the last
// save always holds the latest state.
class StateFile {
public:
    StateFile(std::string path, std::shared_ptr<simdevice::CSimDevice> device);

    // Throws std::runtime_error when the file cannot be written; the old
    // file stays.
    void Save();

private:
    std::string m_path;
    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::mutex m_mutex;
};

}  // namespace kxdevice

#endif
