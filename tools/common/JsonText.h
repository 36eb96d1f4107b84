// JSON texts that carry a device's data: requests, replies, state files,
// captures and backups. JsonCpp's writers would decode every byte >= 0x80
// as UTF-8, unchecked, and write it as a \u escape, so text in another
// encoding (GBK, Latin-1) would come back as other characters; these keep
// every byte of texts and names as it is. ASCII comes out exactly as
// JsonCpp writes it.
#ifndef KXCOMMON_JSONTEXT_H
#define KXCOMMON_JSONTEXT_H

#include <string>

#include <json/json.h>

namespace kxcommon {

// The value on one line, without a line end.
std::string CompactJson(const Json::Value& value);

// The value indented as Json::Value::toStyledString lays it out, for files
// that people read.
std::string StyledJson(const Json::Value& value);

// Reads `text` as a JSON object into `value`. False for anything else,
// including a text nested deeper than 100 levels, which the reader would
// otherwise answer with an exception.
bool ReadJsonObject(const std::string& text, Json::Value& value);

}  // namespace kxcommon

#endif
