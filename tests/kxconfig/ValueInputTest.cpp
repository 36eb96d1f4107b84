// Turning plain values and item objects into the item objects that the
// library's writers read, and refusing what the device does not offer.
#include <string>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "session/ItemTable.h"
#include "KxconfigRun.h"
#include "session/ValueInput.h"

namespace {

using kxtest::At;

// The choices sit under numbered members and Select holds the current one. Keys 27, 26 and 0
// differ from the positions 0, 1 and 2, so the rows can tell a key from a position: the text "0"
// must pick D1, whose key is 0, and not 1080P, which stands at position 0.
const char* const kResolution =
    R"({"Resolution": {"0": {"key": 27, "value": "1080P"}, "1": {"key": 26, "value": "720P"},
        "2": {"key": 0, "value": "D1"}, "Select": {"key": 27, "value": "1080P"}, "Size": 3, "Enable": 1}})";
// Both limits belong to the range: the rows take 1024 and 8192 and refuse 1023 and 8193.
const char* const kBitRate =
    R"({"BitRate": {"abBitRate": 1, "nBitRate": 4096, "nMinBitRate": 1024, "nMaxBitRate": 8192}})";
// Limits of 0 and 0 count as no limits, so 99999 passes without force, yet a rate of 0 is still
// refused as less than 1.
const char* const kNoLimits = R"({"BitRate": {"abBitRate": 1, "nBitRate": 4096, "nMinBitRate": 0, "nMaxBitRate": 0}})";
// The item gives a Max but no minimum; the refusals of 26 and 30 still expect 1..25, so the lower
// limit of 1 does not come from this object.
const char* const kFrame = R"({"Frame": {"abFrameRate": 1, "nFrameRate": 25, "Max": 25}})";
// No choices are listed here, so the names come from the code under test: "vbr" in any case
// becomes 1, "CBR" becomes 0, and 2 is refused.
const char* const kControl = R"({"BitRateControl": {"abBitRateControl": 1, "emBitRateControl": 0}})";
const char* const kEnable = R"({"MainStream": {"AudioEnable": true}})";
// Neither stream lists choices, so the two held values, 8000 and 16000, act as the choices for
// both. In a pair the second number goes to Sub1AudioFrequency: "16000,8000" leaves 8000 there.
const char* const kHeld = R"({"AudioFrequency": {"Select": {"value": 8000}},
        "Sub1AudioFrequency": {"Select": {"value": 16000}}})";
// Once a list is present it replaces the held values as the choices: 48000 is taken although no
// stream holds it, and 16000 is refused.
const char* const kListed = R"({"AudioFrequency": {"0": {"value": 8000}, "1": {"value": 48000}, "Size": 2,
        "Select": {"value": 8000}}, "Sub1AudioFrequency": {"Select": {"value": 8000}}})";

struct Row {
    const char* item;
    const char* current;
    const char* text;
    // Force lifts the check against choices and ranges, not the check of form: BitRate then takes
    // 99999, but 99999999999, too big for 32 bits, is still refused.
    bool force;
    const char* path;      // member of the result to look at ("" when refused)
    Json::Value expected;  // its value, or the words of the refusal
};

// A name matches in any case and the listed spelling is stored, so "720p" gives "720P". When
// forced, an unlisted number becomes the key itself, as 5 does, while an unlisted name such as
// "1920x1088" is kept as the value with key -1.
TEST(ValueInput, PlainValuesObjectsAndRefusals) {
    // clang-format off
    const Row rows[] = {
        {"Resolution", kResolution, "720P", false, "Resolution.Select.key", 26},
        {"Resolution", kResolution, "720p", false, "Resolution.Select.value", "720P"},
        {"Resolution", kResolution, "0", false, "Resolution.Select.value", "D1"},
        {"Resolution", kResolution, "CIF", false, "", "CIF is not among the choices of Resolution: 1080P, 720P, D1"},
        {"Resolution", kResolution, "5", false, "", "not among the choices"},
        {"Resolution", kResolution, "5", true, "Resolution.Select.key", 5},
        {"Resolution", kResolution, "1920x1088", true, "Resolution.Select.value", "1920x1088"},
        {"Resolution", kResolution, "1920x1088", true, "Resolution.Select.key", -1},
        {"Resolution", kResolution, R"({"Resolution": {"Select": {"key": 26}}})", false, "Resolution.Select.key", 26},
        {"Resolution", kResolution, R"({"Resolution": {"Select": {"key": 1}}})", false, "", "key 1 is not among"},
        {"Resolution", kResolution, R"({"Resolution": {"Select": {"key": "26"}}})", false, "", "as a whole number"},
        {"Resolution", kResolution, R"({"Resolution": {"Select": {"key": 26, "value": "D1"}}})", false, "",
         "names key 26 720P but value D1"},
        {"Resolution", kResolution, R"({"Resolution": {"Select": 26}})", true, "", "Select.key as a whole number"},
        {"BitRate", kBitRate, "1024", false, "BitRate.nBitRate", 1024},
        {"BitRate", kBitRate, "8192", false, "BitRate.nBitRate", 8192},
        {"BitRate", kBitRate, "8193", false, "", "outside the allowed range 1024..8192"},
        {"BitRate", kBitRate, "1023", false, "", "1024..8192"},
        {"BitRate", kBitRate, "99999", true, "BitRate.nBitRate", 99999},
        {"BitRate", kBitRate, "2k", false, "", "whole number"},
        // Blanks around a plain value do not count, on either side.
        {"BitRate", kBitRate, " 2048", false, "BitRate.nBitRate", 2048},
        {"BitRate", kBitRate, "2048 ", false, "BitRate.nBitRate", 2048},
        {"BitRate", kBitRate, "\t2048\t", false, "BitRate.nBitRate", 2048},
        {"BitRate", kBitRate, "20 48", false, "", "whole number"},
        {"Resolution", kResolution, " 720P ", false, "Resolution.Select.key", 26},
        {"AudioEnable", kEnable, "false ", false, "MainStream.AudioEnable", false},
        {"BitRate", kBitRate, "99999999999", true, "", "whole number"},
        {"BitRate", kNoLimits, "99999", false, "BitRate.nBitRate", 99999},  // no limits reported
        {"BitRate", kBitRate, R"({"BitRate": {"nBitRate": 99999999999}})", true, "", "whole number"},
        {"BitRate", kBitRate, R"({"BitRate": 5})", true, "", "has no member \"BitRate\""},
        {"BitRate", kNoLimits, "0", false, "", "1 or more"},
        {"Frame", kFrame, "25", false, "Frame.nFrameRate", 25},
        {"Frame", kFrame, "26", false, "", "1..25"},
        {"Frame", kFrame, R"({"Frame": {"nFrameRate": 30}})", false, "", "1..25"},
        {"BitRateControl", kControl, "vbr", false, "BitRateControl.emBitRateControl", 1},
        {"BitRateControl", kControl, "CBR", false, "BitRateControl.emBitRateControl", 0},
        {"BitRateControl", kControl, "2", false, "", "CBR, VBR"},
        {"AudioEnable", kEnable, "false", false, "MainStream.AudioEnable", false},
        {"AudioEnable", kEnable, "yes", false, "", "true or false"},
        {"AudioEnable", kEnable, R"({"MainStream": {"AudioEnable": 1}})", false, "", "as true or false"},
        {"AudioSF", kHeld, "16000,8000", false, "Sub1AudioFrequency.Select.value", 8000},
        {"AudioSF", kHeld, "12345", false, "", "12345 is not among the choices of AudioSF: 8000, 16000"},
        {"AudioSF", kHeld, "8000,12345", false, "", "12345 is not among"},
        {"AudioSF", kHeld, "12345", true, "AudioFrequency.Select.value", 12345},
        {"AudioSF", kHeld, R"({"AudioFrequency": {"Select": {"value": 12345}},
            "Sub1AudioFrequency": {"Select": {"value": 8000}}})", false, "", "12345 is not among"},
        {"AudioSF", kListed, "48000", false, "AudioFrequency.Select.value", 48000},
        {"AudioSF", kListed, "16000", false, "", "choices of AudioSF: 8000, 48000"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // The result is dereferenced at once, so each row must name an item that FindItem knows.
        const kxconfig::ItemInfo& info = *kxconfig::FindItem(row.item);
        const Json::Value current = kxtest::ParseJson(row.current);
        const std::string label = std::string(row.item) + " " + row.text + (row.force ? " forced" : "");
        if (row.path[0] == '\0') {
            try {
                // Only a UsageError counts as a refusal; an exception of an unrelated type passes
                // the handler and fails the test, leaving the later rows unrun.
                kxconfig::MakeItemObject(info, current, row.text, row.force);
                ADD_FAILURE() << label << " was taken";
            } catch (const kxconfig::UsageError& error) {
                // The expected words are searched for inside the message, so a row may give just
                // the part that matters to it.
                EXPECT_NE(std::string::npos, std::string(error.what()).find(row.expected.asString()))
                    << label << ": " << error.what();
            }
            continue;
        }
        const Json::Value item = kxconfig::MakeItemObject(info, current, row.text, row.force);
        // Json::Value compares the type as well as the content, so a number stored as text, or 1
        // in place of true, does not pass.
        EXPECT_EQ(row.expected, At(item, row.path)) << label;
    }
}

// The second line starts with a blank, then "b" in columns 2 to 4 and another blank, so the 2 that
// stands where a colon belongs is at column 6. Finding the words at position 0 means the message
// must begin with them.
TEST(ValueInput, MalformedJsonNamesItsPosition) {
    try {
        kxconfig::ParseJsonObject("{\"a\": 1,\n \"b\" 2}", "the value of BitRate");
        FAIL() << "parsed";
    } catch (const kxconfig::UsageError& error) {
        EXPECT_EQ(0u, std::string(error.what()).find("malformed JSON in the value of BitRate at line 2, column 6"))
            << error.what();
    }
    // An array is valid JSON but no object, and text after the first complete object is refused as
    // well.
    EXPECT_THROW(kxconfig::ParseJsonObject("[1]", "x"), kxconfig::UsageError);
    EXPECT_THROW(kxconfig::ParseJsonObject("{} {}", "x"), kxconfig::UsageError);
}

}  // namespace
