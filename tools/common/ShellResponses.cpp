#include "common/ShellResponses.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gnutls/gnutls.h>
#include <sys/socket.h>

namespace kxcommon {

namespace {

const std::size_t kBlock = 64 * 1024;

// Hands out the first half of the body, then fails, which makes the
// library close the connection with the rest of the announced body unsent.
ssize_t FirstHalf(void* cls, uint64_t pos, char* buf, size_t max) {
    const std::string& body = *static_cast<const std::string*>(cls);
    const std::size_t half = body.size() / 2;
    if (pos >= half) return MHD_CONTENT_READER_END_WITH_ERROR;
    const std::size_t n = std::min<std::size_t>(max, half - static_cast<std::size_t>(pos));
    std::memcpy(buf, body.data() + pos, n);
    return static_cast<ssize_t>(n);
}

void DeleteBody(void* cls) { delete static_cast<std::string*>(cls); }

MHD_Response* MakeResponse(const ShellReply& reply) {
    if (reply.ending == ReplyEnding::CutHalfway) {
        auto* body = new std::string(reply.body);
        return MHD_create_response_from_callback(body->size(), kBlock, FirstHalf, body, DeleteBody);
    }
    return MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                           MHD_RESPMEM_MUST_COPY);
}

const char* Reason(int status) {
    const char* reason = MHD_get_reason_phrase_for(static_cast<unsigned int>(status));
    return reason != nullptr && *reason != '\0' ? reason : "Error";
}

}  // namespace

MHD_Result QueueReply(MHD_Connection* connection, const ShellReply& reply) {
    if (reply.ending == ReplyEnding::NoAnswer) return MHD_NO;
    MHD_Response* response = MakeResponse(reply);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    for (const auto& header : reply.headers)
        MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned int>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

void WriteReplyAndClose(MHD_Connection* connection, const ShellReply& reply) {
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    text += "Connection: close\r\nContent-Type: " + reply.contentType + "\r\n";
    for (const auto& header : reply.headers) text += header.first + ": " + header.second + "\r\n";
    text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* tls = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    if (tls != nullptr && tls->tls_session != nullptr) {
        gnutls_record_send(static_cast<gnutls_session_t>(tls->tls_session), text.data(), text.size());
    } else if (fd != nullptr) {
        send(fd->connect_fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // The end of the reply reaches the peer before the close does.
    if (fd != nullptr) shutdown(fd->connect_fd, SHUT_WR);
}

}  // namespace kxcommon
