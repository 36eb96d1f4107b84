// How the page names an item for people who do not know the item names:
// the group it is shown in, a label and the unit of its number. Also the
// frame sizes of the resolution names, so that a menu of "1080P", "D1"
// says what each is.
#ifndef KXCONFIG_SERVE_ITEMLABELS_H
#define KXCONFIG_SERVE_ITEMLABELS_H

#include <string>

namespace kxconfig {

struct ItemLabel {
    const char* group;  // "main", "extra" or "audio"
    const char* label;  // "Bit rate"
    const char* unit;   // "kbit/s", or "" for none
};

// The label of the item named `name` (as the catalogue spells it); an item
// not in the table is labelled with its name, in the group of `stream`
// ("main", "extra", "both").
ItemLabel LabelOf(const char* name, const std::string& stream);

// "1920×1080" for the resolution named `name` under the video standard
// (0 PAL, 1 NTSC), or "" when the size is not known.
std::string ResolutionSize(const std::string& name, int videoStandard);

}  // namespace kxconfig

#endif
