#include "StateFile.h"

#include <stdexcept>

#include "SimDevice.h"
#include "common/Files.h"
#include "common/JsonText.h"

namespace kxdevice {

const char* const kTemporaryTag = "kxdevice";

StateFile::StateFile(std::string path, std::shared_ptr<simdevice::CSimDevice> device)
    : m_path(std::move(path)), m_device(std::move(device)) {}

void StateFile::Save() {
    // The profile is taken under the lock, so that saves finishing out of
    // order cannot leave an older state in the file.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string reason;
    if (!kxcommon::ReplaceFileText(m_path, kxcommon::StyledJson(m_device->ToProfile()), kTemporaryTag, reason)) {
        throw std::runtime_error("cannot write state file " + m_path + ": " + reason);
    }
}

}  // namespace kxdevice
