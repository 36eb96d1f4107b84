#include "MediaValues.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "XmlNames.h"

namespace onvif {

namespace {

std::optional<std::pair<double, double>> PairOf(pugi::xml_node element, const char* local) {
    if (pugi::xml_node range = Child(element, ns::kSchema, local)) {
        const auto min = ParseNumber(ChildText(range, "Min").value_or(""));
        const auto max = ParseNumber(ChildText(range, "Max").value_or(""));
        if (min && max) return std::make_pair(*min, *max);
    }
    const std::vector<std::string> words = Words(Member(element, local).value_or(""), 3);
    if (words.size() != 2) return std::nullopt;
    const auto min = ParseNumber(words[0]);
    const auto max = ParseNumber(words[1]);
    if (!min || !max) return std::nullopt;
    return std::make_pair(*min, *max);
}

}  // namespace

std::optional<long long> ParseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<int> ParseInt(const std::string& text) {
    const auto value = ParseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value) || !in.eof() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> ParseBoolean(const std::string& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::vector<std::string> Words(const std::string& text, std::size_t limit) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (words.size() < limit && in >> word) words.push_back(word);
    return words;
}

std::string FormatNumber(double value) {
    for (int precision = 6; precision < 17; ++precision) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(precision);
        out << value;
        if (ParseNumber(out.str()) == value) return out.str();
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

std::optional<std::string> Member(pugi::xml_node element, const char* local) {
    if (pugi::xml_attribute attribute = Attribute(element, local)) return std::string(attribute.value());
    return ChildText(element, local);
}

std::optional<std::string> ChildText(pugi::xml_node element, const char* local) {
    pugi::xml_node child = Child(element, ns::kSchema, local);
    if (!child) return std::nullopt;
    return Text(child);
}

std::vector<std::string> ListMember(pugi::xml_node element, const char* local, std::size_t limit) {
    std::vector<std::string> words;
    for (pugi::xml_node child : Children(element, ns::kSchema, local)) {
        for (std::string& word : Words(Text(child), limit - words.size())) words.push_back(std::move(word));
        if (words.size() >= limit) return words;
    }
    if (words.empty()) {
        if (pugi::xml_attribute attribute = Attribute(element, local)) return Words(attribute.value(), limit);
    }
    return words;
}

std::optional<IntRange> IntRangeMember(pugi::xml_node element, const char* local) {
    const auto pair = PairOf(element, local);
    if (!pair || pair->first != std::floor(pair->first) || pair->second != std::floor(pair->second) ||
        std::fabs(pair->first) > std::numeric_limits<int>::max() ||
        std::fabs(pair->second) > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return IntRange{static_cast<int>(pair->first), static_cast<int>(pair->second)};
}

std::optional<FloatRange> FloatRangeMember(pugi::xml_node element, const char* local) {
    const auto pair = PairOf(element, local);
    if (!pair) return std::nullopt;
    return FloatRange{pair->first, pair->second};
}

std::optional<VideoSize> SizeOf(pugi::xml_node element) {
    const auto width = ParseInt(ChildText(element, "Width").value_or(""));
    const auto height = ParseInt(ChildText(element, "Height").value_or(""));
    if (!element || !width || !height) return std::nullopt;
    return VideoSize{*width, *height};
}

}  // namespace onvif
