// A channel's documents as the library reads them: the "Encode" table
// {MainFormat, ExtraFormat}, the capability object, and the changes a
// written table asks for.
#ifndef ONVIF_TRANSLATIONTABLE_H
#define ONVIF_TRANSLATIONTABLE_H

#include <string>

#include <json/value.h>

#include "MediaModel.h"
#include "TranslationStreams.h"

namespace onvif {

// The library's main-stream writers change entries 0 to 2 of MainFormat
// (encode mode, resolution and audio at once), so the one main stream is
// shown as this many alike entries; ExtraFormat has one.
const int kMainEntries = 3;

Json::Value ChannelTable(const ChannelStreams& streams);

// The capability object, for the table the library holds (its encodings
// choose the options that frame and bit rate limits come from).
Json::Value ChannelCaps(const ChannelStreams& streams, const MediaSnapshot& media, const Json::Value& table);

// What the written `table` changes against the channel as read; "" or the
// refusal, with `changes` then left incomplete.
std::string PlanChannel(const ChannelStreams& streams, const MediaSnapshot& media, const Json::Value& table,
                        MediaChanges& changes);

}  // namespace onvif

#endif
