#include "session/ItemReader.h"

#include "core/Errors.h"
#include "core/SdkFailure.h"

namespace kxconfig {

Json::Value ItemReader::Query(const std::string& name, const EncodeModes& modes) {
    Json::Value item(Json::objectValue);
    const SdkFailureWatch watch;
    m_device.QueryConfig(m_args.channel, m_args.mainFormat, modes.main, m_args.videoStandard, 0, m_args.extraFormat,
                         modes.extra, 0, name, item);
    // The library answers what it could read; an item read over a way to
    // the device that failed on the way is not one to show or to build on.
    const int code = watch.Code();
    if (IsTransportFailure(code)) {
        const std::string where = name + " on channel " + std::to_string(m_args.channel);
        throw DeviceError("no answer from the device for " + where + " (" + SdkErrorText(code) + ")", code,
                          "reading " + where);
    }
    return item;
}

Json::Value ItemReader::Read(const ItemInfo& info, const EncodeModes& modes) {
    if (info.kind != ValueKind::Frequency) return Query(info.name, modes);
    return FrequencyView(Query(FrequencyItemOf(Stream::Main).name, modes),
                         Query(FrequencyItemOf(Stream::Extra).name, modes));
}

EncodeModes ItemReader::ReloadModes(bool extraMode) {
    EncodeModes modes{m_args.mainMode, m_args.extraMode};
    const ItemInfo& main = ModeItemOf(Stream::Main);
    const ItemInfo& extra = ModeItemOf(Stream::Extra);
    const Json::Value mainItem = Query(main.name, modes);
    if (modes.main.empty()) modes.main = SelectedName(mainItem, main.parent);
    if (extraMode && modes.extra.empty()) modes.extra = SelectedName(Query(extra.name, modes), extra.parent);
    return modes;
}

std::string SelectedName(const Json::Value& item, const char* parent) {
    if (!item.isObject() || !item[parent].isObject()) return "";
    const Json::Value& value = item[parent]["Select"]["value"];
    return value.isString() ? value.asString() : "";
}

bool IsEmptyItem(const Json::Value& item) { return !item.isObject() || item.empty(); }

Json::Value FrequencyView(const Json::Value& audioEncode, const Json::Value& sub1AudioEncode) {
    Json::Value view(Json::objectValue);
    const Json::Value* const encodes[2] = {&audioEncode, &sub1AudioEncode};
    const Stream streams[2] = {Stream::Main, Stream::Extra};
    for (int i = 0; i < 2; ++i) {
        const char* member = FrequencyItemOf(streams[i]).frequencyMember;
        if (encodes[i]->isObject() && encodes[i]->isMember(member)) view[member] = (*encodes[i])[member];
    }
    return view;
}

}  // namespace kxconfig
