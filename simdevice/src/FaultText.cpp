#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "SimFaults.h"

namespace simdevice {

namespace {

// The methods a simulated device answers; a fault on any other would never
// be met.
const char* const kMethods[] = {"configManager.getConfig", "configManager.setConfig", "encode.getConfigCaps",
                                "system.listMethod"};

std::string MethodNames() {
    std::string names;
    for (const char* method : kMethods) names += std::string(method) + ", ";
    return names + "or *";
}

bool KnownMethod(const std::string& method) {
    if (method == "*") return true;
    for (const char* known : kMethods) {
        if (method == known) return true;
    }
    return false;
}

const FaultKindInfo* Named(const std::string& name) {
    for (const FaultKindInfo& info : FaultKinds()) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

std::string KindNames() {
    std::string names;
    for (const FaultKindInfo& info : FaultKinds()) names += (names.empty() ? "" : ", ") + std::string(info.name);
    return names;
}

long ParseNumber(const std::string& arg, const FaultKindInfo& info) {
    if (arg.empty()) throw std::invalid_argument(std::string(info.name) + " needs a number after ':'");
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(arg.c_str(), &end, 10);
    if (errno != 0 || end == arg.c_str() || *end != '\0')
        throw std::invalid_argument("'" + arg + "' is not a whole number");
    return value;
}

}  // namespace

Fault ParseFault(const std::string& text) {
    const std::size_t equals = text.find('=');
    const FaultKindInfo* whole = Named(text.substr(0, text.find(':')));
    const bool methodless =
        whole != nullptr && whole->wholeDevice && (equals == std::string::npos || text.find(':') < equals);
    if (!methodless && (equals == std::string::npos || equals == 0))
        throw std::invalid_argument("expected METHOD=KIND[:ARG]");
    Fault fault;
    fault.method = methodless ? "*" : text.substr(0, equals);
    if (!KnownMethod(fault.method))
        throw std::invalid_argument("the device has no method '" + fault.method + "' (" + MethodNames() + ")");
    const std::string rest = methodless ? text : text.substr(equals + 1);
    const std::size_t colon = rest.find(':');
    const std::string kind = rest.substr(0, colon);
    const FaultKindInfo* info = Named(kind);
    if (info == nullptr) throw std::invalid_argument("unknown fault kind '" + kind + "' (" + KindNames() + ")");
    fault.kind = info->kind;
    const bool hasArg = colon != std::string::npos;
    const std::string arg = hasArg ? rest.substr(colon + 1) : std::string();
    switch (info->argument) {
        case FaultArgument::None:
            if (hasArg) throw std::invalid_argument(kind + " takes no argument");
            break;
        case FaultArgument::Number:
            if (!hasArg) throw std::invalid_argument(kind + " needs an argument (" + kind + ":N)");
            fault.arg = ParseNumber(arg, *info);
            break;
        case FaultArgument::Text:
            if (!hasArg) throw std::invalid_argument(kind + " needs an argument (" + kind + ":TEXT)");
            fault.text = arg;
            break;
    }
    CheckFault(fault);
    return fault;
}

std::string FaultText(const Fault& fault) {
    const FaultKindInfo& info = KindInfo(fault.kind);
    std::string text = info.wholeDevice ? std::string(info.name) : fault.method + "=" + info.name;
    if (info.argument == FaultArgument::Number) text += ":" + std::to_string(fault.arg);
    if (info.argument == FaultArgument::Text) text += ":" + fault.text;
    return text;
}

}  // namespace simdevice
