// The translation between a configuration library's three JSON calls and an
// ONVIF device's media, as one table of rules (documented in
// docs/onvif-translation.md): which profile is which stream of which channel,
// and how each member of the library's documents is read from and written to
// the encoder configurations and their options.
#ifndef ONVIF_TRANSLATION_H
#define ONVIF_TRANSLATION_H

#include <string>

#include <json/value.h>

#include "MediaModel.h"

namespace onvif {

enum class RequestKind { GetConfig, GetCaps, SetConfig, Other };

// One of the library's requests, as read.
struct LibraryRequest {
    RequestKind kind = RequestKind::Other;
    std::string method;
    std::string name;  // "Encode" for the calls the translation answers
    int channel = 0;
    Json::Value whole;  // the request object itself
};

// Reads a request text; false when it is no JSON request object (the
// endpoint fails the call with SDK_ERR_BAD_REQUEST).
bool ReadLibraryRequest(const std::string& text, LibraryRequest& request);

// The outcome of answering a request: SDK_OK and the reply text, or an SDK
// error code (SDK_ERR_BAD_CHANNEL for a channel past the video sources,
// SDK_ERR_UNKNOWN_METHOD for a method the translation does not answer,
// SDK_ERR_REFUSED with `detail` saying why a set cannot be carried out).
struct Answer {
    int error = 0;
    std::string reply;
    std::string detail;
};

// The reply to "configManager.getConfig" "Encode" for the request's channel.
Answer ConfigReply(const LibraryRequest& request, const MediaSnapshot& media);

// The reply to "encode.getConfigCaps" for the request's channel and table.
Answer CapsReply(const LibraryRequest& request, const MediaSnapshot& media);

// What a "configManager.setConfig" asks of the device: the configurations to
// send, whole. A change that ONVIF cannot express, or that the device lists
// no option for, is refused (Answer.error SDK_ERR_REFUSED, the sentence in
// `detail`: "ONVIF has no setting for SVCTLayer"), and nothing is sent.
Answer PlanSet(const LibraryRequest& request, const MediaSnapshot& media, MediaChanges& changes);

// The reply to the set once the changes are sent and the media read again.
Answer SetReply(const LibraryRequest& request, const MediaSnapshot& after);

// What of the changes sent the media read again does not hold (a device may
// take a set and keep its settings): "" when it holds them all, else the
// sentence naming the configurations and profiles that kept theirs. The
// endpoint lets such a set stand (the caller's read-back finds it) and says
// the sentence among the commit's warnings.
std::string NotApplied(const MediaChanges& sent, const MediaSnapshot& after);

// Whether the translation answers `method` on this device (the support
// query).
bool Translates(const std::string& method, const MediaSnapshot& media);

}  // namespace onvif

#endif
