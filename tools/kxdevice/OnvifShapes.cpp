#include "OnvifShapes.h"

#include "OnvifSoap.h"
#include "XmlNames.h"

namespace kxdevice {

void WriteVideoSourceConfiguration(pugi::xml_node node, const StreamState& main, int useCount) {
    node.append_attribute("token") = VideoSourceConfigToken(main.ref.channel).c_str();
    Add(node, "tt:Name", VideoSourceConfigToken(main.ref.channel));
    Add(node, "tt:UseCount", useCount);
    Add(node, "tt:SourceToken", VideoSourceToken(main.ref.channel));
    const Size size = SourceSize(main);
    pugi::xml_node bounds = node.append_child("tt:Bounds");
    bounds.append_attribute("x") = 0;
    bounds.append_attribute("y") = 0;
    bounds.append_attribute("width") = size.width;
    bounds.append_attribute("height") = size.height;
}

void WriteResolution(pugi::xml_node parent, const char* name, int width, int height) {
    pugi::xml_node resolution = parent.append_child(name);
    Add(resolution, "tt:Width", width);
    Add(resolution, "tt:Height", height);
}

void WriteRange(pugi::xml_node parent, const char* name, int low, int high) {
    pugi::xml_node range = parent.append_child(name);
    Add(range, "tt:Min", low);
    Add(range, "tt:Max", high);
}

void WriteNoMulticast(pugi::xml_node parent) {
    pugi::xml_node multicast = parent.append_child("tt:Multicast");
    pugi::xml_node address = multicast.append_child("tt:Address");
    Add(address, "tt:Type", "IPv4");
    Add(address, "tt:IPv4Address", "0.0.0.0");
    Add(multicast, "tt:Port", 0);
    Add(multicast, "tt:TTL", 0);
    Add(multicast, "tt:AutoStart", "false");
}

void WriteAudioOptionLists(pugi::xml_node options, const std::string& encoding, const AudioOptions& lists) {
    Add(options, "tt:Encoding", encoding);
    pugi::xml_node bitrates = options.append_child("tt:BitrateList");
    for (int bitrate : lists.bitrates) Add(bitrates, "tt:Items", bitrate);
    pugi::xml_node rates = options.append_child("tt:SampleRateList");
    for (int rate : lists.sampleRates) Add(rates, "tt:Items", rate);
}

StreamState RequestedStream(OnvifTables& tables, pugi::xml_node request, const char* ns, const char* configPrefix) {
    const pugi::xml_node config = onvif::Child(request, ns, "ConfigurationToken");
    if (config) return StreamOf(tables, onvif::Text(config), configPrefix, "ter:NoConfig");
    const pugi::xml_node profile = onvif::Child(request, ns, "ProfileToken");
    if (profile) return StreamOf(tables, onvif::Text(profile), kProfilePrefix, "ter:NoProfile");
    std::vector<StreamState> all = AllStreams(tables);
    if (all.empty()) throw SoapError(InvalidArg("the device has no stream", "ter:NoConfig"));
    return all.front();
}

}  // namespace kxdevice
