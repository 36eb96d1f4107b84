#include "DispatchedItems.h"

#include "device/ItemDispatch.h"

namespace testsupport {

std::vector<std::string> DispatchedNames(bool query) {
    std::vector<std::string> names;
    const std::size_t count = query ? configdevice::g_queryItemCount : configdevice::g_setItemCount;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(query ? configdevice::g_queryItems[i].name : configdevice::g_setItems[i].name);
    return names;
}

}  // namespace testsupport
