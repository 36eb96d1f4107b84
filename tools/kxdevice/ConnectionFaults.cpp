#include "ConnectionFaults.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace kxdevice {

namespace {

using simdevice::Fault;
using simdevice::FaultKind;

// A dropped request is held this long at most when the client named no
// time-out, and one second past the client's time-out otherwise.
const int kDropHoldCapMs = 10000;
const int kDropHoldPastTimeoutMs = 1000;

const Fault* Find(const std::vector<Fault>& faults, FaultKind kind) {
    for (const Fault& fault : faults) {
        if (fault.kind == kind) return &fault;
    }
    return nullptr;
}

// An XML reply grown to `bytes` with a comment after its root element.
std::string PaddedXml(const std::string& reply, std::size_t bytes) {
    const std::string opening = "<!--";
    const std::string closing = "-->";
    const std::size_t bare = reply.size() + opening.size() + closing.size();
    if (bytes < bare) return reply;
    return reply + opening + std::string(bytes - bare, 'x') + closing;
}

// The reply, grown to `bytes` with a padding member where it is a JSON
// object, with a comment where it is XML; other replies stay as they are.
std::string Padded(const std::string& reply, std::size_t bytes) {
    if (!reply.empty() && reply.back() == '>') return PaddedXml(reply, bytes);
    const std::string opening = ",\"padding\":\"";
    const std::size_t bare = reply.size() + opening.size() + 1;
    if (reply.empty() || reply.back() != '}' || bytes < bare) return reply;
    std::string padded = reply.substr(0, reply.size() - 1);
    padded.reserve(bytes);
    padded += opening;
    padded.append(bytes - bare, 'x');
    padded += "\"}";
    return padded;
}

}  // namespace

void CarryFaults(const std::vector<Fault>& carried, int timeoutMs, HttpResponse& response) {
    // A dropped or offline call comes unanswered, and goes without an
    // answer; a drop first keeps the client waiting.
    if (Find(carried, FaultKind::Drop) != nullptr)
        response.holdMs = timeoutMs > 0 ? std::min(timeoutMs + kDropHoldPastTimeoutMs, kDropHoldCapMs) : kDropHoldCapMs;
    if (const Fault* huge = Find(carried, FaultKind::Huge))
        response.body = Padded(response.body, static_cast<std::size_t>(huge->arg));
    if (Find(carried, FaultKind::Garbage) != nullptr) response.body = "<html>device busy</html> \x01\x02";
    if (Find(carried, FaultKind::Truncate) != nullptr) response.body.resize(response.body.size() / 2);
    if (Find(carried, FaultKind::Close) != nullptr) response.delivery = Delivery::CloseHalfway;
}

}  // namespace kxdevice
