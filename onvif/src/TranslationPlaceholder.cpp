// Placeholder until the real one is merged.
#include "DeviceNetSdk.h"
#include "Translation.h"

namespace onvif {

namespace {

Answer NotSupported() {
    Answer answer;
    answer.error = SDK_ERR_NOT_SUPPORTED;
    return answer;
}

}  // namespace

bool ReadLibraryRequest(const std::string&, LibraryRequest&) { return false; }

Answer ConfigReply(const LibraryRequest&, const MediaSnapshot&) { return NotSupported(); }

Answer CapsReply(const LibraryRequest&, const MediaSnapshot&) { return NotSupported(); }

Answer PlanSet(const LibraryRequest&, const MediaSnapshot&, MediaChanges&) { return NotSupported(); }

Answer SetReply(const LibraryRequest&, const MediaSnapshot&) { return NotSupported(); }

bool Translates(const std::string&, const MediaSnapshot&) { return false; }

}  // namespace onvif
