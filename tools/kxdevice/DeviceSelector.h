// Which of the devices that one kxdevice process serves a setting is for:
// "7" (the seventh), "3-5", "1,4,9", or a share such as "10%", spread evenly
// over the devices. Devices are numbered from 1.
#ifndef KXDEVICE_DEVICESELECTOR_H
#define KXDEVICE_DEVICESELECTOR_H

#include <string>
#include <vector>

namespace kxdevice {

class DeviceSelector {
public:
    // Every device.
    DeviceSelector() = default;

    // Parses a selector. Throws std::invalid_argument with the reason.
    static DeviceSelector Parse(const std::string& text);

    // Whether device `number` (1..count) of `count` is selected.
    bool Selects(int number, int count) const;

    // The highest device number that the selector names, 0 for a share or
    // every device: a larger one than the process serves is a mistake.
    int HighestNumber() const;

private:
    struct Range {
        int first;
        int last;
    };
    std::vector<Range> m_ranges;  // empty with m_percent < 0: every device
    int m_percent = -1;
};

// A setting that may name its devices in front ("7:*=offline:30",
// "10%:FILE"): the selector and the rest. Text without one selects every
// device and stays whole. Throws std::invalid_argument for a bad selector.
struct Selected {
    DeviceSelector devices;
    std::string rest;
};
Selected SplitSelector(const std::string& text);

}  // namespace kxdevice

#endif
