/*
 * Turns the text a user gives for a setting into the JSON item object that would be written to the
 * device. Text starting with a brace is parsed as a whole item object and checked, while other
 * text is trimmed and handled according to the item's kind. The plain handlers validate the text
 * against the current reading, copy that reading and change just the selected value, so the other
 * members stay as they were read. Refusals are thrown as UsageError. Forcing relaxes the checks on
 * choices and ranges, but not the requirement that the text can be read as the right type.
 */
#include "session/ValueInput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "core/Errors.h"
#include "session/ItemValues.h"

namespace kxconfig {

namespace {

// Succeeds only when the whole text is one decimal number that fits an int, and leaves `out`
// untouched otherwise. Parsing goes through long long so that a number too big for int is refused
// instead of being cut down: "3000000000" parses but exceeds INT_MAX, so the result is false.
bool ParseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // A stop before the terminator means trailing characters, as in "25fps" or "25 ". Leading
    // blanks and a sign are accepted by strtoll itself.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

std::string RangeText(const NumberRange& range) {
    return range.hasMax ? std::to_string(range.min) + ".." + std::to_string(range.max)
                        : std::to_string(range.min) + " or more";
}

// Both ends of the range are allowed: with 1..25, the value 25 passes and 26 throws. `max` counts
// only when `hasMax` is set. The range is worked out from the current reading, so it can differ
// between readings of the same item.
void CheckNumber(const ItemInfo& info, const Json::Value& current, long long value) {
    const NumberRange range = RangeOf(info, current);
    if (value < range.min || (range.hasMax && value > range.max)) {
        throw UsageError(std::string(info.name) + " " + std::to_string(value) + " is outside the allowed range " +
                         RangeText(range) + " (--force sends it anyway)");
    }
}

// Builds the refusal text but does not throw it, so plain values and whole objects share the
// wording. An empty list of names gets its own message, because then nothing could be compared
// with the value.
std::string NotAChoice(const ItemInfo& info, const std::string& value, const Json::Value& list) {
    const std::string names = ChoiceNames(list);
    if (names.empty()) {
        return std::string("the device reports no choices for ") + info.name + "; " + value +
               " cannot be checked (--force sends a key or size anyway)";
    }
    return value + " is not among the choices of " + info.name + ": " + names;
}

// The offered entry that `text` names: its exact name first, then its key,
// then its name in any letter case when only one entry has it.
const Json::Value* FindChoice(const std::vector<Json::Value>& entries, const std::string& text) {
    // Exact names come before keys so that a numeric name wins over an equal key: with entries
    // named "7" (key 5) and "x" (key 7), the text "7" picks key 5. The returned pointer refers
    // into `entries`, which must outlive its use.
    for (const Json::Value& entry : entries) {
        if (entry["value"].asString() == text) return &entry;
    }
    int key = 0;
    if (ParseInt(text, key)) {
        for (const Json::Value& entry : entries) {
            if (entry["key"].isIntegral() && entry["key"].asInt() == key) return &entry;
        }
    }
    const Json::Value* found = nullptr;
    for (const Json::Value& entry : entries) {
        if (Lower(entry["value"].asString()) != Lower(text)) continue;
        // Two names that differ only in case make the text ambiguous, and the caller then treats
        // it as no match.
        if (found != nullptr) return nullptr;
        found = &entry;
    }
    return found;
}

// Takes over only the key and the name, so anything else an offered entry carries stays out of the
// selection. A member the entry lacks is left absent, not written as null.
Json::Value SelectOf(const Json::Value& entry) {
    Json::Value select(Json::objectValue);
    if (entry.isMember("key")) select["key"] = entry["key"];
    if (entry.isMember("value")) select["value"] = entry["value"];
    return select;
}

// An offered entry is used whether or not `force` is set; forcing matters only when nothing
// matched. Then a number is sent as a bare key, a size is accepted if the item takes sizes, and
// other text is still refused.
Json::Value ChoiceFromPlain(const ItemInfo& info, const Json::Value& current, const std::string& text, bool force) {
    const Json::Value& list = current[info.parent];
    const std::vector<Json::Value> entries = ChoiceEntries(list);
    Json::Value select;
    if (const Json::Value* entry = FindChoice(entries, text)) {
        select = SelectOf(*entry);
    } else {
        int key = 0;
        if (!force) throw UsageError(NotAChoice(info, text, list));
        if (ParseInt(text, key)) {
            select["key"] = key;
        } else if (info.sizeText && IsSizeText(text)) {
            // No offered entry matched, so there is no key to copy and the size itself travels in
            // `value`.
            select["key"] = -1;
            select["value"] = text;
        } else {
            throw UsageError(text + " is not among the choices of " + info.name + "; with --force give a key number" +
                             (info.sizeText ? " or a size such as 1920x1088" : ""));
        }
    }
    // The whole `Select` is replaced, so a name from the old selection cannot remain beside a
    // newly forced key.
    Json::Value item = current;
    item[info.parent]["Select"] = select;
    return item;
}

Json::Value NumberFromPlain(const ItemInfo& info, const Json::Value& current, const std::string& text, bool force) {
    int value = 0;
    if (!ParseInt(text, value))
        throw UsageError(std::string(info.name) + " takes a whole number, not \"" + text + "\"");
    if (!force) CheckNumber(info, current, value);
    Json::Value item = current;
    item[info.parent][info.valueMember] = value;
    return item;
}

Json::Value ControlFromPlain(const ItemInfo& info, const Json::Value& current, const std::string& text, bool force) {
    const std::string lower = Lower(text);
    int value = 0;
    if (lower == "cbr") {
        value = 0;
    } else if (lower == "vbr") {
        value = 1;
    } else if (!ParseInt(text, value) || (!force && value != 0 && value != 1)) {
        // Text that is not a number is refused even when forced, while a number other than 0 or 1,
        // such as "2", is refused only without `force`.
        throw UsageError(text + " is not among the choices of " + info.name + ": CBR, VBR");
    }
    Json::Value item = current;
    item[info.parent][info.valueMember] = value;
    return item;
}

// Has no `force` parameter because there is nothing to relax: text outside the six accepted words,
// in any letter case, has no boolean to stand for.
Json::Value FlagFromPlain(const ItemInfo& info, const Json::Value& current, const std::string& text) {
    const std::string lower = Lower(text);
    bool value = false;
    if (lower == "true" || lower == "on" || lower == "1") {
        value = true;
    } else if (lower != "false" && lower != "off" && lower != "0") {
        throw UsageError(std::string(info.name) + " takes true or false, not \"" + text + "\"");
    }
    Json::Value item = current;
    item[info.parent][info.valueMember] = value;
    return item;
}

// The sampling frequencies that the device lists for either stream: its list
// where it gives one, else the frequencies it holds, the only ones it is
// known to take.
std::vector<long long> FrequencyChoices(const Json::Value& current) {
    std::vector<long long> choices;
    const auto add = [&choices](const Json::Value& value) {
        // Skips values that are missing or not whole numbers, and keeps a frequency listed for
        // both streams from appearing twice.
        if (value.isIntegral() && std::find(choices.begin(), choices.end(), value.asLargestInt()) == choices.end())
            choices.push_back(value.asLargestInt());
    };
    for (const Stream stream : {Stream::Main, Stream::Extra}) {
        const Json::Value& list = PathOf(current, {FrequencyItemOf(stream).frequencyMember});
        const std::vector<Json::Value> entries = ChoiceEntries(list);
        for (const Json::Value& entry : entries) add(entry["value"]);
        // Falls back per stream, not for both together: if the main stream lists 8000 and 16000
        // and the extra one lists nothing but holds 32000, the choices are 8000, 16000, 32000.
        if (entries.empty()) add(PathOf(list, {"Select", "value"}));
    }
    return choices;
}

void CheckFrequency(const ItemInfo& info, const Json::Value& current, long long value) {
    const std::vector<long long> choices = FrequencyChoices(current);
    // With no known frequencies there is nothing to compare with, so the value passes here and
    // only the range check limits it.
    if (choices.empty() || std::find(choices.begin(), choices.end(), value) != choices.end()) return;
    std::string names;
    for (long long choice : choices) names += (names.empty() ? "" : ", ") + std::to_string(choice);
    throw UsageError(std::to_string(value) + " is not among the choices of " + info.name + ": " + names +
                     " (--force sends it anyway)");
}

// "16000" sets both streams; "16000,8000" sets the main, then the extra one.
Json::Value FrequencyFromPlain(const ItemInfo& info, const Json::Value& current, const std::string& text, bool force) {
    // Only the first comma splits the text, so "16000,8000,4000" leaves "8000,4000" for the extra
    // stream and is refused, as is "16000," with its empty second part.
    const std::size_t comma = text.find(',');
    const std::string mainText = text.substr(0, comma);
    const std::string extraText = comma == std::string::npos ? mainText : text.substr(comma + 1);
    int main = 0;
    int extra = 0;
    if (!ParseInt(mainText, main) || !ParseInt(extraText, extra)) {
        throw UsageError(std::string(info.name) + " takes a frequency (16000) or main,extra (16000,8000), not \"" +
                         text + "\"");
    }
    // Both values are checked before the copy is made, so a bad extra frequency refuses the pair
    // as a whole.
    if (!force) {
        CheckNumber(info, current, main);
        CheckNumber(info, current, extra);
        CheckFrequency(info, current, main);
        CheckFrequency(info, current, extra);
    }
    Json::Value item = current;
    item[FrequencyItemOf(Stream::Main).frequencyMember]["Select"]["value"] = main;
    item[FrequencyItemOf(Stream::Extra).frequencyMember]["Select"]["value"] = extra;
    return item;
}

// Checks the value inside a whole item object the way a plain value is
// checked, so that an object cannot slip past the device's choices. The
// types are checked even when forced: the library's writers read every
// number as an int.
void CheckObject(const ItemInfo& info, const Json::Value& current, const Json::Value& item, bool force) {
    const std::string name = info.name;
    // Frequency items keep a value under a separate member for each stream, so they are checked
    // here and never reach the single-parent logic below.
    if (info.kind == ValueKind::Frequency) {
        for (const Stream stream : {Stream::Main, Stream::Extra}) {
            const char* member = FrequencyItemOf(stream).frequencyMember;
            const Json::Value& value = PathOf(item, {member, "Select", "value"});
            if (!value.isInt()) throw UsageError(name + " object needs " + member + ".Select.value as a whole number");
            if (force) continue;
            CheckNumber(info, current, value.asInt());
            CheckFrequency(info, current, value.asInt());
        }
        return;
    }
    const Json::Value& parent = PathOf(item, {info.parent});
    if (!parent.isObject()) throw UsageError(name + " object has no member \"" + info.parent + "\"");
    const std::string path =
        std::string(info.parent) + "." + (info.valueMember != nullptr ? info.valueMember : "Select.key");
    // The value sits directly under the parent when the item names a value member, and otherwise
    // in the key of its selection. `path` spells out the same place for the error messages.
    const Json::Value& value =
        info.valueMember != nullptr ? PathOf(parent, {info.valueMember}) : PathOf(parent, {"Select", "key"});
    switch (info.kind) {
        case ValueKind::Choice: {
            if (!value.isInt()) throw UsageError(name + " object needs " + path + " as a whole number");
            if (force) return;
            const Json::Value& list = current[info.parent];
            // The name is optional in an object, but when given it must belong to the same entry
            // as the key. Otherwise the object would ask for two different choices at once.
            const Json::Value& named = PathOf(parent, {"Select", "value"});
            for (const Json::Value& entry : ChoiceEntries(list)) {
                if (entry["key"] != value) continue;
                if (named.isNull() || named == entry["value"]) return;
                throw UsageError(name + " object names key " + std::to_string(value.asInt()) + " " +
                                 entry["value"].asString() + " but value " + DisplayValue(named));
            }
            throw UsageError(NotAChoice(info, "key " + std::to_string(value.asInt()), list));
        }
        case ValueKind::Number:
            if (!value.isInt()) throw UsageError(name + " object needs " + path + " as a whole number");
            if (!force) CheckNumber(info, current, value.asInt());
            return;
        case ValueKind::Control:
            // The type test comes first because asInt is only meaningful once the value is known
            // to be an int.
            if (!value.isInt() || (!force && value.asInt() != 0 && value.asInt() != 1)) {
                throw UsageError(name + " object needs " + path + " as 0 (CBR) or 1 (VBR)");
            }
            return;
        case ValueKind::Flag:
            if (!value.isBool()) throw UsageError(name + " object needs " + path + " as true or false");
            return;
        case ValueKind::Ability:
        case ValueKind::Frequency: return;
    }
}

}  // namespace

// Accepts digits, one lowercase x and digits, such as "1280x720". An x at either end is refused,
// and a second x fails the digit test. The numbers themselves are not limited.
bool IsSizeText(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

std::string TrimBlanks(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    // A non-blank character exists at this point, so the backward search cannot fail. For "  25 "
    // the positions are 2 and 3, giving a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters only, so the result does not depend on the locale and the bytes of
        // multi-byte characters stay intact.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Looks only at the first non-blank character. Broken JSON that starts with a brace therefore gets
// a JSON error with its position, instead of being reported as an unknown choice.
bool LooksLikeObject(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

Json::Value ParseJsonObject(const std::string& text, const std::string& what) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Without these two settings, text after the closing brace would be ignored and a repeated
    // member would silently replace the earlier one.
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const Json::Exception&) {
        // The reader throws, instead of failing, past its depth limit.
        throw UsageError("malformed JSON in " + what + ": nested too deeply");
    }
    if (!parsed) {
        // "* Line 1, Column 12\n  Missing ',' ...\n" becomes one line.
        std::istringstream lines(errors);
        std::string where;
        std::string why;
        std::getline(lines, where);
        std::getline(lines, why);
        const std::size_t start = where.find("Line");
        where = start == std::string::npos ? where : where.substr(start);
        const std::size_t reason = why.find_first_not_of(' ');
        why = reason == std::string::npos ? why : why.substr(reason);
        throw UsageError("malformed JSON in " + what + " at " + Lower(where) + ": " + why);
    }
    // Valid JSON of another type, such as an array, parses without error and has to be refused
    // separately.
    if (!value.isObject()) throw UsageError(what + " is not a JSON object");
    return value;
}

// `current` must be a reading of the same item, since it supplies the choices and limits for the
// checks. For plain text it is also the base of the result, whereas a given object is returned as
// written, with nothing filled in from `current`.
Json::Value MakeItemObject(const ItemInfo& info, const Json::Value& current, const std::string& given, bool force) {
    if (LooksLikeObject(given)) {
        Json::Value item = ParseJsonObject(given, std::string("the value of ") + info.name);
        CheckObject(info, current, item, force);
        return item;
    }
    // A script's value is the rest of its line without the blanks around
    // it; one on the command line is read the same way.
    const std::string text = TrimBlanks(given);
    switch (info.kind) {
        case ValueKind::Choice: return ChoiceFromPlain(info, current, text, force);
        case ValueKind::Number: return NumberFromPlain(info, current, text, force);
        case ValueKind::Control: return ControlFromPlain(info, current, text, force);
        case ValueKind::Flag: return FlagFromPlain(info, current, text);
        case ValueKind::Frequency: return FrequencyFromPlain(info, current, text, force);
        case ValueKind::Ability: break;
    }
    throw UsageError(std::string(info.name) + " cannot be set");
}

}  // namespace kxconfig
