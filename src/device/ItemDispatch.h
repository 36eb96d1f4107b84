// The item-name tables of QueryConfig and SetConfig: each row names one
// worker operation and picks the call arguments that it receives. Their
// names are the catalogue's (ConfigDeviceItems.h), checked when the tables
// compile.
#ifndef CONFIGDEVICE_DEVICE_ITEMDISPATCH_H
#define CONFIGDEVICE_DEVICE_ITEMDISPATCH_H

#include <cstddef>
#include <string>

#include <json/json.h>

class CEncodeConfigConvert;

namespace configdevice {

// The arguments of one QueryConfig call that readers may receive.
struct QueryCall {
    int nChannel;
    int nMainFormat;
    const std::string& strMainEncodeMode;
    int nVideoStandard;
    int nExtraFormat;
    const std::string& strExtraEncodeMode;
    Json::Value& item;
};

// The arguments of one SetConfig call that writers may receive.
struct SetCall {
    int nChannel;
    int nMainFormat;
    int nVideoStandard;
    int nExtraFormat;
    int nAllFormats;
    Json::Value& item;  // SetConfig's own copy of the caller's object
};

struct QueryRow {
    const char* name;
    bool (*call)(CEncodeConfigConvert& worker, const QueryCall& args);
};

struct SetRow {
    const char* name;
    bool (*call)(CEncodeConfigConvert& worker, const SetCall& args);
};

extern const QueryRow g_queryItems[];
extern const std::size_t g_queryItemCount;
extern const SetRow g_setItems[];
extern const std::size_t g_setItemCount;

// Calls the operation of the row whose name equals `name` byte for byte.
// False when no row has that name.
bool DispatchQuery(CEncodeConfigConvert& worker, const std::string& name, const QueryCall& args);
bool DispatchSet(CEncodeConfigConvert& worker, const std::string& name, const SetCall& args);

}  // namespace configdevice

#endif
