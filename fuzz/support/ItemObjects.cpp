/*
 * Builds writer input from reader answers in one pass over a name-keyed map; ItemFor hands back a
 * copy, so ChooseLastOffered can edit that in place while the answers stay unchanged.
 */
#include "ItemObjects.h"

namespace fuzzsupport {

Json::Value ItemFor(const ItemAnswers& answers, const std::string& name) {
    auto it = answers.find(name);
    if (it != answers.end()) return it->second;
    Json::Value merged(Json::objectValue);
    // Merges one level deep in name order, a later answer winning a clash. Sub1AudioEnable and
    // Sub1VideoEnable both answer under Sub1Stream, so their inner members are joined rather than
    // one object replacing the other.
    for (const auto& answer : answers) {
        if (!answer.second.isObject()) continue;
        for (const std::string& member : answer.second.getMemberNames()) {
            const Json::Value& part = answer.second[member];
            Json::Value& target = merged[member];
            if (target.isObject() && part.isObject()) {
                for (const std::string& inner : part.getMemberNames()) target[inner] = part[inner];
            } else {
                target = part;
            }
        }
    }
    return merged;
}

std::string EncodeModeOf(const ItemAnswers& answers, const std::string& name, const std::string& fallback) {
    auto it = answers.find(name);
    if (it == answers.end() || !it->second.isObject()) return fallback;
    const Json::Value& list = it->second[name];
    if (!list.isObject() || !list["Select"].isObject() || !list["Select"]["value"].isString()) return fallback;
    return list["Select"]["value"].asString();
}

bool ChooseLastOffered(Json::Value& item) {
    if (!item.isObject()) return false;
    bool chosen = false;
    for (const std::string& member : item.getMemberNames()) {
        // Looking up through a const reference keeps a missing Size from being inserted as null.
        // Size 3 makes entry "2" the choice.
        const Json::Value& list = static_cast<const Json::Value&>(item)[member];
        if (!list.isObject() || !list["Size"].isInt() || list["Size"].asInt() <= 0) continue;
        const std::string last = std::to_string(list["Size"].asInt() - 1);
        if (!list[last].isObject()) continue;
        item[member]["Select"] = list[last];
        chosen = true;
    }
    return chosen;
}

}  // namespace fuzzsupport
