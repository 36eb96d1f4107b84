#include "fleet/Inventory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/Errors.h"
#include "fleet/DeviceFileName.h"

namespace kxconfig {

namespace {

const char* const kColumns[] = {"name", "url", "user", "password_file"};

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* const kByteOrderMark = "\xEF\xBB\xBF";

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The position of each required column in the header, whose names count in
// any letter case.
std::vector<std::size_t> RequiredColumns(const std::vector<std::string>& header) {
    std::vector<std::size_t> at;
    for (const char* column : kColumns) {
        const auto found = std::find_if(header.begin(), header.end(),
                                        [column](const std::string& name) { return Lowered(name) == column; });
        if (found == header.end()) {
            throw UsageError(std::string("the header row lacks the column ") + column +
                             " (name,url,user,password_file are needed)");
        }
        at.push_back(static_cast<std::size_t>(found - header.begin()));
    }
    return at;
}

// A relative password file is named from the inventory's folder, so that
// the run finds it from wherever it starts.
std::string PasswordFileOf(const std::string& field, const std::string& inventory) {
    if (field.empty() || std::filesystem::path(field).is_absolute()) return field;
    return (std::filesystem::path(inventory).parent_path() / field).string();
}

FleetDevice DeviceOf(const std::vector<std::string>& header, const std::vector<std::size_t>& required,
                     const std::vector<std::string>& fields, int line, const std::string& inventory) {
    if (fields.size() != header.size()) {
        throw UsageError(std::to_string(fields.size()) + " fields where the header has " +
                         std::to_string(header.size()));
    }
    FleetDevice device;
    device.line = line;
    device.name = fields[required[0]];
    if (device.name.empty()) throw UsageError("the device has no name");
    const std::string fault = FileNameFault(device.name);
    if (!fault.empty())
        throw UsageError("the device name " + device.name + " " + fault + "; it names the device's files");
    device.address = ParseDeviceUrl(fields[required[1]]);
    device.user = fields[required[2]];
    if (device.user.empty()) throw UsageError("device " + device.name + " has no user");
    device.passwordFile = PasswordFileOf(fields[required[3]], inventory);
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (std::find(required.begin(), required.end(), i) == required.end()) {
            device.columns.emplace_back(header[i], fields[i]);
        }
    }
    return device;
}

// One device per row: neither a name nor a device (its URL) twice.
class RowChecks {
public:
    void Add(const FleetDevice& device) {
        if (!m_names.insert(device.name).second) throw UsageError("device " + device.name + " is named twice");
        const auto seen = m_urls.emplace(DeviceKey(device.address), std::make_pair(device.name, device.line));
        if (!seen.second) {
            const auto& first = seen.first->second;
            throw UsageError("device " + device.name + " has the URL " + device.address.url + " of device " +
                             first.first + " on line " + std::to_string(first.second) + ": two jobs on one device");
        }
    }

private:
    std::set<std::string> m_names;
    std::map<std::string, std::pair<std::string, int>> m_urls;  // name and line by DeviceKey
};

// A field as CSV writes it: in quotes, with its quotes doubled, when it
// holds a comma, a quote, blanks at its ends or a line break.
std::string CsvField(const std::string& field) {
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos || Trimmed(field) != field;
    if (!quoted) return field;
    std::string text = "\"";
    for (char c : field) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
    return line + "\n";
}

}  // namespace

std::string InventoryText(const std::vector<InventoryRow>& rows) {
    std::vector<std::string> header(std::begin(kColumns), std::end(kColumns));
    if (!rows.empty()) {
        for (const auto& column : rows.front().columns) header.push_back(column.first);
    }
    std::string text = CsvLine(header);
    for (const InventoryRow& row : rows) {
        std::vector<std::string> fields{row.name, row.url, row.user, row.passwordFile};
        for (const auto& column : row.columns) fields.push_back(column.second);
        text += CsvLine(fields);
    }
    return text;
}

std::string DeviceKey(const DeviceAddress& address) {
    std::string host = address.host;
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return std::string(SchemeOf(address)) + "://" + host + ":" + std::to_string(address.port);
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= line.size()) throw UsageError("a quoted field is not closed");
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += line[i++];
                }
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < line.size() && line[i] != ',') throw UsageError("text after a closing quote");
        } else {
            const std::size_t comma = line.find(',', i);
            field = Trimmed(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            if (field.find('"') != std::string::npos) throw UsageError("a quote inside an unquoted field");
            i = comma == std::string::npos ? line.size() : comma;
        }
        fields.push_back(field);
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    return fields;
}

std::vector<FleetDevice> ReadInventory(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw UsageError("cannot read the inventory " + path);
    std::vector<FleetDevice> devices;
    std::vector<std::string> header;
    std::vector<std::size_t> required;
    RowChecks checks;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        try {
            const std::vector<std::string> fields = SplitCsvLine(line);
            if (header.empty()) {
                header = fields;
                required = RequiredColumns(header);
                continue;
            }
            devices.push_back(DeviceOf(header, required, fields, number, path));
            checks.Add(devices.back());
        } catch (const UsageError& error) {
            throw UsageError("inventory " + path + " line " + std::to_string(number) + ": " + error.what());
        }
    }
    if (file.bad()) throw UsageError("cannot read the inventory " + path);
    if (header.empty()) throw UsageError("inventory " + path + " has no header row");
    if (devices.empty()) throw UsageError("inventory " + path + " names no device");
    return devices;
}

// `pattern` with * for any run of characters and ? for any one.
bool Matches(const std::string& pattern, const std::string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<FleetDevice> SelectDevices(const std::vector<FleetDevice>& devices, const std::vector<std::string>& only) {
    std::vector<std::string> patterns;
    for (const std::string& name : only) {
        const std::string pattern = Trimmed(name);
        if (!pattern.empty()) patterns.push_back(pattern);
    }
    if (patterns.empty()) return devices;
    for (const std::string& pattern : patterns) {
        const bool known = std::any_of(devices.begin(), devices.end(),
                                       [&pattern](const FleetDevice& device) { return Matches(pattern, device.name); });
        if (!known) throw UsageError("--only names " + pattern + ", which the inventory lacks");
    }
    std::vector<FleetDevice> chosen;
    for (const FleetDevice& device : devices) {
        const bool picked = std::any_of(patterns.begin(), patterns.end(), [&device](const std::string& pattern) {
            return Matches(pattern, device.name);
        });
        if (picked) chosen.push_back(device);
    }
    return chosen;
}

}  // namespace kxconfig
