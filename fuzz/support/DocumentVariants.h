// Replies of the built-in camera turned into what a faulty or unusual device
// might send: wrong member types, missing or non-object parts, extreme
// numbers, comments, zero bytes, texts too deep or too long for the buffers.
#ifndef FUZZ_SUPPORT_DOCUMENTVARIANTS_H
#define FUZZ_SUPPORT_DOCUMENTVARIANTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace fuzzsupport {

// Variant texts of a channel's configuration and capability replies; the
// first of each list is the channel's own reply.
const std::vector<std::string>& ConfigReplyVariants(int channel);
const std::vector<std::string>& CapsReplyVariants(int channel);

}  // namespace fuzzsupport

#endif
