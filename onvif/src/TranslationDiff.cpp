#include "TranslationDiff.h"

#include <cmath>

namespace onvif {
namespace {

void Differences(const Json::Value& written, const Json::Value& shown, Json::Value& out) {
    for (const std::string& name : written.getMemberNames()) {
        const Json::Value& value = written[name];
        if (value.isNull()) continue;
        const Json::Value& before = shown.isObject() ? shown[name] : Json::Value::nullSingleton();
        if (value.isObject() && (before.isObject() || before.isNull())) {
            Json::Value inner(Json::objectValue);
            Differences(value, before, inner);
            if (!inner.empty()) out[name] = inner;
        } else if (!SameValue(value, before)) {
            out[name] = value;
        }
    }
}

std::string Merge(const Json::Value& from, Json::Value& into, const std::string& path, const std::string& array) {
    for (const std::string& name : from.getMemberNames()) {
        const Json::Value& value = from[name];
        const std::string member = path.empty() ? name : path + "." + name;
        if (!into.isMember(name)) {
            into[name] = value;
        } else if (value.isObject() && into[name].isObject()) {
            const std::string refusal = Merge(value, into[name], member, array);
            if (!refusal.empty()) return refusal;
        } else if (!SameValue(value, into[name])) {
            return "the entries of " + array + " ask for different values of " + member +
                   ": the stream is one ONVIF encoder configuration";
        }
    }
    return "";
}

}  // namespace

bool SameValue(const Json::Value& a, const Json::Value& b) {
    if (a.isNumeric() && b.isNumeric() && !a.isBool() && !b.isBool())
        return std::fabs(a.asDouble() - b.asDouble()) < 1e-9;
    return a == b;
}

std::string ChangedMembers(const Json::Value& entries, const Json::Value& shown, const std::string& array,
                           Json::Value& changed) {
    changed = Json::Value(Json::objectValue);
    if (!entries.isArray()) return "";
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject()) continue;
        Json::Value differences(Json::objectValue);
        Differences(entries[i], shown, differences);
        const std::string refusal = Merge(differences, changed, "", array);
        if (!refusal.empty()) return refusal;
    }
    return "";
}

bool OnlyEmpty(const Json::Value& value) {
    if (value.isObject() || value.isArray()) {
        for (const Json::Value& inner : value) {
            if (!OnlyEmpty(inner)) return false;
        }
        return true;
    }
    if (value.isString()) return value.asString().empty();
    if (value.isBool()) return !value.asBool();
    if (value.isNumeric()) return value.asDouble() == 0;
    return value.isNull();
}

}  // namespace onvif
