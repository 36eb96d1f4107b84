// Where a run reads and writes: the stream positions it gives the library.
#ifndef KXCONFIG_STREAM_ARGS_H
#define KXCONFIG_STREAM_ARGS_H

#include <string>

namespace kxconfig {

// The stream positions of QueryConfig and SetConfig, as the run gives them.
struct StreamArgs {
    int channel = 0;
    int mainFormat = 0;
    int extraFormat = 0;
    int videoStandard = 0;  // 0 PAL, 1 NTSC
    int allFormats = 0;
    std::string mainMode;   // empty: the tool reads "EncodeMode"
    std::string extraMode;  // empty: the tool reads "Sub1EncodeMode"
};

}  // namespace kxconfig

#endif
