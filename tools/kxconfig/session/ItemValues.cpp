#include "session/ItemValues.h"

#include "common/JsonText.h"

namespace kxconfig {

namespace {

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

}  // namespace

const Json::Value& PathOf(const Json::Value& object, std::initializer_list<const char*> names) {
    static const Json::Value kNull;
    const Json::Value* node = &object;
    for (const char* name : names) {
        if (name == nullptr || !node->isObject() || !node->isMember(name)) return kNull;
        node = &(*node)[name];
    }
    return *node;
}

Json::Value CurrentValue(const ItemInfo& info, const Json::Value& item) {
    const Json::Value& parent = PathOf(item, {info.parent});
    switch (info.kind) {
        case ValueKind::Choice: {
            const Json::Value& value = PathOf(parent, {"Select", "value"});
            return value.isString() ? value : Json::Value();
        }
        case ValueKind::Number:
        case ValueKind::Ability: {
            const Json::Value& value = PathOf(parent, {info.valueMember});
            return value.isNumeric() ? value : Json::Value();
        }
        case ValueKind::Control: {
            const Json::Value& value = PathOf(parent, {info.valueMember});
            if (!value.isNumeric()) return Json::Value();
            return Json::Value(value.asInt() == 0 ? "CBR" : "VBR");
        }
        case ValueKind::Flag: {
            const Json::Value& value = PathOf(parent, {info.valueMember});
            return value.isBool() ? value : Json::Value();
        }
        case ValueKind::Frequency: {
            const Json::Value& main = PathOf(item, {FrequencyItemOf(Stream::Main).frequencyMember, "Select", "value"});
            const Json::Value& extra =
                PathOf(item, {FrequencyItemOf(Stream::Extra).frequencyMember, "Select", "value"});
            if (!main.isNumeric() && !extra.isNumeric()) return Json::Value();
            Json::Value both(Json::objectValue);
            both["main"] = main;
            both["extra"] = extra;
            return both;
        }
    }
    return Json::Value();
}

bool SameValue(const Json::Value& a, const Json::Value& b) {
    if (a.isNumeric() && b.isNumeric()) return a.asDouble() == b.asDouble();
    if (a.isObject() && b.isObject()) {
        if (a.size() != b.size()) return false;
        for (const std::string& name : a.getMemberNames()) {
            if (!b.isMember(name) || !SameValue(a[name], b[name])) return false;
        }
        return true;
    }
    return a == b;
}

std::string DisplayValue(const Json::Value& value) {
    if (value.isNull()) return "-";
    if (value.isString()) return value.asString();
    if (value.isBool()) return value.asBool() ? "true" : "false";
    if (value.isObject() && value.isMember("main")) {
        return "main " + DisplayValue(value["main"]) + ", extra " + DisplayValue(value["extra"]);
    }
    if (value.isIntegral()) return std::to_string(value.asLargestInt());
    return kxcommon::CompactJson(value);
}

NumberRange RangeOf(const ItemInfo& info, const Json::Value& item) {
    const Json::Value& parent = PathOf(item, {info.parent});
    NumberRange range{info.lowest, 0, false};
    const Json::Value& max = PathOf(parent, {info.maxMember});
    // A maximum of 0 is what the library reports when the device gave none.
    if (max.isIntegral() && max.asLargestInt() > 0) {
        range.max = max.asLargestInt();
        range.hasMax = true;
        const Json::Value& min = PathOf(parent, {info.minMember});
        if (min.isIntegral() && min.asLargestInt() > range.min) range.min = min.asLargestInt();
    }
    return range;
}

std::vector<Json::Value> ChoiceEntries(const Json::Value& list) {
    std::vector<Json::Value> entries;
    const Json::Value& size = PathOf(list, {"Size"});
    if (!size.isIntegral()) return entries;
    for (int i = 0; i < size.asInt(); ++i) {
        const Json::Value& entry = PathOf(list, {std::to_string(i).c_str()});
        if (entry.isObject()) entries.push_back(entry);
    }
    return entries;
}

std::string ChoiceNames(const Json::Value& list) {
    std::string names;
    for (const Json::Value& entry : ChoiceEntries(list)) {
        if (!names.empty()) names += ", ";
        names += entry["value"].asString();
    }
    return names;
}

std::string LimitsText(const ItemInfo& info, const Json::Value& item) {
    const Json::Value& parent = PathOf(item, {info.parent});
    switch (info.kind) {
        case ValueKind::Choice: {
            std::string text = ChoiceNames(parent);
            const char* frequency = info.frequencyMember;
            if (frequency != nullptr) {
                const Json::Value& hz = PathOf(item, {frequency, "Select", "value"});
                if (hz.isNumeric()) text = Join(text, "frequency " + DisplayValue(hz));
            }
            return text;
        }
        case ValueKind::Number: {
            const NumberRange range = RangeOf(info, item);
            return range.hasMax ? std::to_string(range.min) + ".." + std::to_string(range.max) : "";
        }
        case ValueKind::Control: return "CBR, VBR";
        case ValueKind::Flag: return "true, false";
        case ValueKind::Ability:
        case ValueKind::Frequency: return "";
    }
    return "";
}

}  // namespace kxconfig
