/*
 * Answers every HTTP request on loopback with the same prebuilt JSON response, from a pool of
 * libmicrohttpd threads. The constructor builds the response and passes it to the handler as its
 * argument, so all threads share one object.
 */
#include "BareServer.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <microhttpd.h>

namespace netbench {

namespace {

// Called for the head, then for each piece of the body, then once with
// none left: the reply goes then.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                  size_t* uploadSize, void** state) {
    // Only its address matters, as a non-null mark that the head has been seen.
    static int started;
    if (*state == nullptr) {
        *state = &started;
        return MHD_YES;
    }
    // Setting the size to 0 tells the library the piece was consumed.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    return MHD_queue_response(connection, MHD_HTTP_OK, static_cast<MHD_Response*>(cls));
}

}  // namespace

BareServer::BareServer(const std::string& body, int threads) : m_body(body) {
    // PERSISTENT means the library neither copies nor frees the buffer, so `m_body` must outlive
    // the response.
    m_response = MHD_create_response_from_buffer(m_body.size(), &m_body[0], MHD_RESPMEM_PERSISTENT);
    if (m_response == nullptr) throw std::runtime_error("libmicrohttpd: no response");
    MHD_add_response_header(m_response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Answer,
                                m_response, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE,
                                static_cast<unsigned int>(threads), MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_END);
    if (m_daemon == nullptr) {
        // The destructor does not run when a constructor throws.
        MHD_destroy_response(m_response);
        throw std::runtime_error("libmicrohttpd did not start");
    }
    // The address left the port at 0, so the system chose one; ask the daemon which.
    m_port = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
}

BareServer::~BareServer() {
    // Stop first: the daemon's threads may still be sending the response.
    MHD_stop_daemon(m_daemon);
    MHD_destroy_response(m_response);
}

}  // namespace netbench
