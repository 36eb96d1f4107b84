// Which devices of a kxdevice process a setting names.
#include <gtest/gtest.h>

#include <stdexcept>

#include "DeviceSelector.h"

namespace kxdevice {
namespace {

// Parses a selector text and asks it about device numbers 1 to count in turn, so the tests compare
// plain lists of chosen devices. Numbering starts at 1, and a share depends on count as well as on
// the text.
std::vector<int> Chosen(const std::string& text, int count) {
    const DeviceSelector selector = DeviceSelector::Parse(text);
    std::vector<int> chosen;
    for (int number = 1; number <= count; ++number) {
        if (selector.Selects(number, count)) chosen.push_back(number);
    }
    return chosen;
}

TEST(DeviceSelector, NumbersRangesListsAndShares) {
    EXPECT_EQ(Chosen("7", 10), std::vector<int>({7}));
    EXPECT_EQ(Chosen("3-5", 10), std::vector<int>({3, 4, 5}));
    EXPECT_EQ(Chosen("1,4-5,9", 10), std::vector<int>({1, 4, 5, 9}));
    // A quarter of 10 is 2.5, which gives two devices, spread over the range rather than taken
    // from its start.
    EXPECT_EQ(Chosen("25%", 10), std::vector<int>({4, 8}));
    EXPECT_EQ(Chosen("10%", 200).size(), 20u);
    EXPECT_EQ(Chosen("100%", 5).size(), 5u);
    EXPECT_TRUE(Chosen("0%", 5).empty());
    // Refused are zero, a reversed range, an empty list entry and a share above 100, among others.
    for (const char* bad : {"", "0", "5-3", "x", "1,,2", "101%", "%"}) {
        EXPECT_THROW(DeviceSelector::Parse(bad), std::invalid_argument) << bad;
    }
}

TEST(DeviceSelector, SplitsOnlyALeadingSelector) {
    const Selected named = SplitSelector("7:*=offline:30");
    EXPECT_EQ(named.rest, "*=offline:30");
    EXPECT_EQ(named.devices.HighestNumber(), 7);
    const Selected every = SplitSelector("configManager.setConfig=delay:100");
    EXPECT_EQ(every.rest, "configManager.setConfig=delay:100");
    EXPECT_TRUE(every.devices.Selects(3, 5));
    EXPECT_EQ(SplitSelector("10%:/tmp/a.json").rest, "/tmp/a.json");
    // The text before this colon is no selector, so the whole path stays in rest.
    EXPECT_EQ(SplitSelector("/tmp/a:b.json").rest, "/tmp/a:b.json");
}

}  // namespace
}  // namespace kxdevice
