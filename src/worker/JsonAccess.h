// Read access into device documents and item objects.
//
// Reading goes through const access: an absent member or an index past the
// end reads as null, exactly as the modifying access would report it, but
// nothing grows. A negative index also reads as null. A value of the wrong
// type (indexing a text, converting an object) still raises Json::Exception;
// the item operations turn that into a refused call. Writing reaches only
// format entries that exist.
#ifndef CONFIGDEVICE_WORKER_JSONACCESS_H
#define CONFIGDEVICE_WORKER_JSONACCESS_H

#include <string>

#include <json/json.h>

namespace configdevice {

inline const Json::Value& Element(const Json::Value& array, int index) {
    if (index < 0) {
        // Indexing a value that is neither null nor an array is a type
        // error, whatever the index.
        if (!array.isNull() && !array.isArray()) return array[0];
        return Json::Value::nullSingleton();
    }
    return array[static_cast<Json::ArrayIndex>(index)];
}

// Calls `visit` with each element of a capability list as text, from
// position 0 up to the first element that reads as the empty text (a
// missing element included).
template <class Visit>
void ForEachListedText(const Json::Value& list, Visit&& visit) {
    for (int j = 0;; ++j) {
        const std::string text = Element(list, j).asString();
        if (text.empty()) return;
        visit(text);
    }
}

// params.table.<stream>[index] of an encode configuration document.
inline const Json::Value& FormatEntry(const Json::Value& doc, const char* stream, int index) {
    return Element(doc["params"]["table"][stream], index);
}

// params.caps[0].<stream>[index] of a capability document.
inline const Json::Value& CapsFormatEntry(const Json::Value& caps, const char* stream, int index) {
    return Element(caps["params"]["caps"][0][stream], index);
}

// params.table.<stream>[index] for writing, or null when the index lies
// outside the array: writers never grow a format array.
inline Json::Value* WritableFormatEntry(Json::Value& doc, const char* stream, int index) {
    const Json::Value& entries = static_cast<const Json::Value&>(doc)["params"]["table"][stream];
    if (!entries.isArray() || index < 0 || static_cast<Json::ArrayIndex>(index) >= entries.size()) return nullptr;
    return &doc["params"]["table"][stream][static_cast<Json::ArrayIndex>(index)];
}

// Calls `apply` on entries 1 and 2 of params.table.<stream> where they
// exist: the entries that follow entry 0 when a change is made to the first
// three formats at once.
template <class Apply>
void ForFollowingEntries(Json::Value& doc, const char* stream, Apply&& apply) {
    for (int i = 1; i <= 2; ++i) {
        Json::Value* pEntry = WritableFormatEntry(doc, stream, i);
        if (pEntry != nullptr) apply(*pEntry);
    }
}

// Removes every member of an item object before a reader fills it.
inline void ClearItem(Json::Value& item) {
    if (item.isObject())
        item.clear();
    else
        item = Json::Value();
}

}  // namespace configdevice

#endif
