// The device's committed configuration kept across runs. The file is
// replaced atomically: the new text goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old one, so that a crash
// at any moment leaves the old file or the new one, never a mix.
#ifndef KXDEVICE_STATEFILE_H
#define KXDEVICE_STATEFILE_H

#include <memory>
#include <mutex>
#include <string>

namespace simdevice {
class CSimDevice;
}

namespace kxdevice {

// Throws std::runtime_error when the file cannot be written; the old file stays.
void WriteFileAtomically(const std::string& path, const std::string& text);

// Saves the device's profile to one state file; thread-safe, and the last
// save always holds the latest state.
class StateFile {
public:
    StateFile(std::string path, std::shared_ptr<simdevice::CSimDevice> device);

    // Throws std::runtime_error when the file cannot be written.
    void Save();

private:
    std::string m_path;
    std::shared_ptr<simdevice::CSimDevice> m_device;
    std::mutex m_mutex;
};

}  // namespace kxdevice

#endif
