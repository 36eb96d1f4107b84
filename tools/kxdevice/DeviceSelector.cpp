#include "DeviceSelector.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace kxdevice {

namespace {

const int kMaxNumber = 100000;

int ParseNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("'" + text + "' is not a device number");
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || value < 1 || value > kMaxNumber)
        throw std::invalid_argument("device numbers run from 1 to " + std::to_string(kMaxNumber));
    return static_cast<int>(value);
}

}  // namespace

DeviceSelector DeviceSelector::Parse(const std::string& text) {
    DeviceSelector selector;
    if (!text.empty() && text.back() == '%') {
        const std::string number = text.substr(0, text.size() - 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 3 ||
            std::atoi(number.c_str()) > 100)
            throw std::invalid_argument("a share is 0% to 100%");
        selector.m_percent = std::atoi(number.c_str());
        return selector;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = part.find('-');
        Range range{};
        if (dash == std::string::npos) {
            range.first = range.last = ParseNumber(part);
        } else {
            range.first = ParseNumber(part.substr(0, dash));
            range.last = ParseNumber(part.substr(dash + 1));
            if (range.last < range.first) throw std::invalid_argument("range " + part + " runs backwards");
        }
        selector.m_ranges.push_back(range);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return selector;
}

bool DeviceSelector::Selects(int number, int count) const {
    if (m_percent >= 0) {
        // Device n is chosen when the running count of chosen devices,
        // n * share, steps up at n: exactly floor(count * share) devices,
        // evenly spread, the last one among them when any is.
        (void)count;
        return (static_cast<long>(number) * m_percent) / 100 > (static_cast<long>(number - 1) * m_percent) / 100;
    }
    if (m_ranges.empty()) return true;
    for (const Range& range : m_ranges) {
        if (number >= range.first && number <= range.last) return true;
    }
    return false;
}

int DeviceSelector::HighestNumber() const {
    int highest = 0;
    for (const Range& range : m_ranges) highest = std::max(highest, range.last);
    return highest;
}

Selected SplitSelector(const std::string& text) {
    Selected selected;
    const std::size_t colon = text.find(':');
    const std::size_t equals = text.find('=');
    const bool named = colon != std::string::npos && colon > 0 && (equals == std::string::npos || colon < equals) &&
                       text.find_first_not_of("0123456789,-%") >= colon;
    if (!named) {
        selected.rest = text;
        return selected;
    }
    selected.devices = DeviceSelector::Parse(text.substr(0, colon));
    selected.rest = text.substr(colon + 1);
    return selected;
}

}  // namespace kxdevice
