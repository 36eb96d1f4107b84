// Reading a program's JSON output in a test.
#ifndef TESTS_SUPPORT_JSONDOCUMENT_H
#define TESTS_SUPPORT_JSONDOCUMENT_H

#include <string>

#include <json/json.h>

namespace testsupport {

// Parses `text` as one JSON document and nothing after it. A failure fails
// the test, showing the parser's words and the start of the text, and gives
// null.
Json::Value ParseJsonDocument(const std::string& text);

}  // namespace testsupport

#endif
