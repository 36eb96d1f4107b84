#include "JsonDocument.h"

#include <memory>

#include <gtest/gtest.h>

namespace testsupport {

Json::Value ParseJsonDocument(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        ADD_FAILURE() << "not one JSON document: " << errors << "\n" << text.substr(0, 2000);
        return Json::Value();
    }
    return value;
}

}  // namespace testsupport
