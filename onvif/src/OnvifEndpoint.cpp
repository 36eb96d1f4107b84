#include "OnvifEndpoint.h"

#include <utility>

namespace onvif {

namespace {

// The deadline of a call, recorded as the limit a time-out would name.
bool DeadlineOf(const devicenetsdk::CCallLimits& limits, int timeoutMs, std::chrono::steady_clock::time_point& end) {
    const devicenetsdk::CallBudget budget = limits.For(timeoutMs, SDK_LIMIT_CALL);
    devicenetsdk::RecordTimeoutLimit(budget.limit, budget.limitMs);
    if (budget.timeoutMs <= 0) return false;
    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget.timeoutMs);
    return true;
}

}  // namespace

COnvifEndpoint::COnvifEndpoint(std::unique_ptr<CSoapTransport> transport, MediaVersion version,
                               std::vector<ServiceInfo> services, const devicenetsdk::CCallLimits& limits)
    : m_limits(limits),
      m_transport(std::move(transport)),
      m_client(*m_transport, version),
      m_services(std::move(services)) {}

int COnvifEndpoint::Transmit(const devicenetsdk::SdkCall& call, const std::string& request, std::string& reply) {
    reply.clear();
    Clock::time_point deadline;
    if (!DeadlineOf(m_limits, call.timeoutMs, deadline)) return SDK_ERR_TIMEOUT;
    LibraryRequest read;
    if (!ReadLibraryRequest(request, read)) return SDK_ERR_BAD_REQUEST;
    // Waiting for another call on this login counts against the time-out.
    const devicenetsdk::CCallTurn turn(m_turns, deadline);
    if (!turn.Held()) return SDK_ERR_TIMEOUT;
    const int error = Answer(read, deadline, reply);
    if (error == SDK_OK && call.replySize > 0 && reply.size() > static_cast<std::size_t>(call.replySize) - 1) {
        reply.clear();
        return SDK_ERR_REPLY_TOO_LARGE;
    }
    if (error != SDK_OK) reply.clear();
    return error;
}

int COnvifEndpoint::IsMethodSupported(const devicenetsdk::SdkCall& call, const std::string& method, bool& supported) {
    Clock::time_point deadline;
    if (!DeadlineOf(m_limits, call.timeoutMs, deadline)) return SDK_ERR_TIMEOUT;
    const devicenetsdk::CCallTurn turn(m_turns, deadline);
    if (!turn.Held()) return SDK_ERR_TIMEOUT;
    if (!m_media) {
        const int error = Read(deadline);
        if (error != SDK_OK) return error;
    }
    supported = Translates(method, *m_media);
    return SDK_OK;
}

int COnvifEndpoint::Prepare(Clock::time_point deadline) {
    const devicenetsdk::CCallTurn turn(m_turns, deadline);
    if (!turn.Held()) return SDK_ERR_TIMEOUT;
    return Read(deadline);
}

std::string COnvifEndpoint::TakeWarnings(std::size_t room, bool& fits) {
    std::lock_guard<std::mutex> lock(m_warningsMutex);
    std::string text;
    for (const std::string& warning : m_warnings) text += (text.empty() ? "" : "\n") + warning;
    fits = text.size() < room;
    if (fits) m_warnings.clear();
    return fits ? text : std::string();
}

int COnvifEndpoint::Answer(const LibraryRequest& request, Clock::time_point deadline, std::string& reply) {
    onvif::Answer answer;
    switch (request.kind) {
        case RequestKind::GetConfig: {
            const int error = Read(deadline);
            if (error != SDK_OK) return error;
            answer = ConfigReply(request, *m_media);
            break;
        }
        case RequestKind::GetCaps: {
            // The capabilities come from the options, which the last reading
            // holds (a commit reads again): the table the request carries
            // says what is current.
            const int error = m_media ? SDK_OK : Read(deadline);
            if (error != SDK_OK) return error;
            answer = CapsReply(request, *m_media);
            break;
        }
        case RequestKind::SetConfig: {
            const int error = Commit(request, deadline, answer);
            if (error != SDK_OK) return error;
            break;
        }
        case RequestKind::Other: return SDK_ERR_UNKNOWN_METHOD;
    }
    if (answer.error != SDK_OK) {
        devicenetsdk::RecordErrorDetail(answer.detail);
        return answer.error;
    }
    reply = std::move(answer.reply);
    return SDK_OK;
}

int COnvifEndpoint::Commit(const LibraryRequest& request, Clock::time_point deadline, onvif::Answer& answer) {
    int error = Read(deadline);
    if (error != SDK_OK) return error;
    MediaChanges changes;
    answer = PlanSet(request, *m_media, changes);
    if (answer.error != SDK_OK) return SDK_OK;
    if (changes.Empty()) {
        answer = SetReply(request, *m_media);
        return SDK_OK;
    }
    error = m_client.Apply(changes, deadline);
    {
        // Sent, at least in part: what else changed is worth saying.
        std::lock_guard<std::mutex> lock(m_warningsMutex);
        m_warnings.insert(m_warnings.end(), changes.warnings.begin(), changes.warnings.end());
    }
    if (error != SDK_OK) return error;
    error = Read(deadline);
    if (error != SDK_OK) return error;
    // A camera that took the set and kept its settings answered it as done:
    // the commit stands, the caller's read-back shows what the camera holds,
    // and the sentence says which configurations kept theirs.
    const std::string kept = NotApplied(changes, *m_media);
    if (!kept.empty()) {
        std::lock_guard<std::mutex> lock(m_warningsMutex);
        m_warnings.push_back(kept);
    }
    answer = SetReply(request, *m_media);
    return SDK_OK;
}

int COnvifEndpoint::Read(Clock::time_point deadline) {
    MediaSnapshot media;
    const int error = m_client.Read(media, deadline);
    if (error == SDK_OK) m_media = std::move(media);
    return error;
}

}  // namespace onvif
