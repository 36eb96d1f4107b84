// The JSON API of `kxconfig serve` over one configuration session on the
// run's device: the same Session as the command line's, so that set, diff
// and commit check and verify as `kxconfig set`, `diff` and `commit` do.
// Requests come from the server's worker threads; one mutex lets one of
// them at a time use the session.
//
// Routes (paths under /api/; every answer is a JSON object, a refusal
// {"error": "what was wrong, in words"}):
//   GET  session        {"device", "channel", "channels": [n...], "edits": [name...], "revision"}
//   GET  items          {"channel", "edits", "revision", "items": [row...]}, every item of the channel
//   GET  items/NAME     {"item": row}; a reloading item after an edit is refused
//   GET  diff           {"channel", "revision", "changes": [{"item", "old", "new"}]}
//   POST set            {"item", "value", "force"} -> {"item", "before", "after", "revision"}
//   POST commit         {"channel", "accepted", "verify": [{"item", "sent", "device", "result"}], "revision"}
//   POST reload         drops the edits and reads the channel from the device anew;
//                       a device that does not answer leaves the session as it was (502)
//   POST channel        {"channel": n}: works on another channel (refused while edits wait)
// Every page shares the one session. Its revision counts the changes made
// to it (a commit that sent nothing is none); a POST whose body names the
// "revision" its page read with the items is refused (409) once another
// change came in between, so that no page commits or drops edits it has
// not shown.
// A row: {"name", "kind", "stream", "group" ("main", "extra", "audio"),
// "label", "unit" ("" for none), "settable", "value", "display", "limits",
// "choices" (choice, CBR/VBR and flag items), "sizes" (a resolution's
// choices: {"1080P": "1920×1080"} where the size is known), "min"/"max" (number
// items the device limits), "readBeforeEdits" (a reloading item shown as
// read before the first edit)}. Values in "old", "new", "before", "after",
// "sent" and "device" are the text people read ("720P", "4096").
#ifndef KXCONFIG_SERVE_WEBAPI_H
#define KXCONFIG_SERVE_WEBAPI_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "session/DeviceConnection.h"
#include "core/Errors.h"
#include "session/ItemReader.h"
#include "session/Session.h"

namespace kxconfig {

struct ApiReply {
    int status = 200;
    Json::Value body;
};

class WebApi {
public:
    // Logs into `connection` (DeviceError when it cannot) and opens the
    // session on `args.channel`. Both outlive the API.
    WebApi(DeviceConnection& connection, const StreamArgs& args);
    ~WebApi();
    WebApi(const WebApi&) = delete;
    WebApi& operator=(const WebApi&) = delete;

    // Answers `method` on `path` (below /api/, "items/BitRate") with the
    // request's `body`. Never throws: a failure is a refusal with status
    // 400 (the request: an unknown item, a value the device does not offer,
    // a reload that would drop edits), 404 (no such route), 405 (a route
    // asked with another method), 409 (the request's revision is not the
    // session's) or 502 (the device failed).
    ApiReply Handle(const std::string& method, const std::string& path, const std::string& body);

    // The device as the page names it; never holds a password.
    std::string DeviceName() const;

    // Names the edits that no commit sent, or "" when there are none.
    std::string Uncommitted();

private:
    ApiReply Route(const std::string& method, const std::string& path, const std::string& body);
    Json::Value SessionJson();
    Json::Value ItemsJson();
    Json::Value ItemJson(const std::string& name);
    Json::Value DiffJson();
    Json::Value SetJson(const Json::Value& request);
    Json::Value CommitJson();
    Json::Value ChannelJson(const Json::Value& request);
    Json::Value EditsJson() const;
    void CheckRevision(const Json::Value& request) const;
    Json::Value Advanced(Json::Value document);
    const std::vector<int>& Channels();
    void Open(int channel);

    DeviceConnection& m_connection;
    StreamArgs m_args;
    std::mutex m_mutex;
    std::unique_ptr<Session> m_session;
    std::vector<int> m_channels;  // probed on first use
    unsigned long long m_revision = 1;
};

}  // namespace kxconfig

#endif
