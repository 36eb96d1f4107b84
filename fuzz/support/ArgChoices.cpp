#include "ArgChoices.h"

#include <climits>

namespace fuzzsupport {
namespace {

// The usual values come more than once, so that most runs stay inside the
// device's tables and reach the code past the index checks.
const int kChannels[] = {0, 1, 0, 1, 2, -1, INT_MAX};
const int kFormats[] = {0, 1, 2, 0, 1, 2, 3, -1, -2, 100, INT_MAX, INT_MIN};
const int kStandards[] = {0, 1, -1, 2};
const int kAllFormats[] = {0, 1, 2, -1};
const char* const kModes[] = {"H.264", "H.264H", "H.264B",   "H.265", "MJPG", "",
                              "h.264", "H.264 ", "H.264\tH", "SVAC",  "MPEG4"};

}  // namespace

const char* PickMode(CFuzzInput& in) { return in.Pick(kModes); }

ItemArgs PickArgs(CFuzzInput& in) {
    ItemArgs args;
    args.channel = in.Pick(kChannels);
    args.mainFormat = in.Pick(kFormats);
    args.extraFormat = in.Pick(kFormats);
    args.videoStandard = in.Pick(kStandards);
    args.allFormats = in.Pick(kAllFormats);
    args.mainMode = PickMode(in);
    args.extraMode = PickMode(in);
    return args;
}

}  // namespace fuzzsupport
