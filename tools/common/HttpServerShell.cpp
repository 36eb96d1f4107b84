// HttpServerShell over libmicrohttpd: one event-driven (epoll) thread reads
// and writes every connection; a request that has come whole is answered on
// a worker thread while its connection is suspended, and resumed once the
// reply is ready (or, for a held reply, once its time has come), so that a
// slow answer holds up no other connection. The thread that runs Run keeps
// the timers: held replies and the time each connection has for a request.
#include "common/HttpServerShell.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ListenSocket.h"
#include "common/ShellConnections.h"
#include "common/ShellResponses.h"
#include "common/TimerQueue.h"
#include "common/TlsFiles.h"
#include "common/WorkerPool.h"

namespace kxcommon {

namespace {

// Room in a connection's memory beyond its request's headers: the reply's
// headers and the buffer the body is read through.
const std::size_t kConnectionMemoryBeyondHeaders = 8 * 1024;
// Sent as text in the Retry-After header of each 503 that Refusal builds.
const char* const kRetryAfterSeconds = "1";

// The sizes are compared first because this form of std::equal reads as many characters of `b` as
// `a` has. The casts matter because tolower is undefined for a negative char, which a byte of 0x80
// or more can be.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// NI_NUMERICHOST keeps getnameinfo from asking a name server, which would stall the thread that
// serves the connections. A missing address or a failed conversion gives "".
std::string NumericAddress(const sockaddr* address) {
    if (address == nullptr) return "";
    const socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char text[NI_MAXHOST] = {0};
    if (getnameinfo(address, length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0) return "";
    return text;
}

// Called by MHD_get_connection_values once per header; MHD_YES asks for the next one. Repeated
// headers are all kept, in the order they come.
MHD_Result AddHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<HttpHeaders*>(cls)->emplace_back(key, value != nullptr ? value : "");
    return MHD_YES;
}

// One request from its first line to its reply.
struct PendingRequest {
    ShellRequest request;
    // Set in OnUri; needed later by threads that resume the connection without being called by the
    // library.
    MHD_Connection* mhd = nullptr;
    // Stays null when the connection has no socket context, so its users check it.
    ShellConnection* connection = nullptr;
    bool started = false;     // its headers were read
    bool dispatched = false;  // handed to a worker
    bool answered = false;    // `reply` is ready
    // A worker fills this under m_mutex before it resumes the connection; OnRequest reads it after
    // the resume.
    ShellReply reply;
};

}  // namespace

std::string ShellRequest::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (SameName(header.first, name)) return header.second;
    }
    return "";
}

// Owns the daemon, the workers and the timers behind one shell. Its static callbacks receive the
// Library as `cls` and find the request through the context pointer that OnUri returned.
class HttpServerShell::Library {
public:
    Library(HttpServerShell& shell, const ShellSettings& settings)
        : m_shell(shell),
          m_settings(settings),
          m_connections(ConnectionLimits{settings.maxConnections, settings.maxConnectionsPerPeer,
                                         std::chrono::milliseconds(settings.readTimeoutMs)},
                        m_timers) {
        if (!settings.tlsCert.empty() || !settings.tlsKey.empty())
            m_tls = ReadTlsFiles(settings.tlsCert, settings.tlsKey);
    }
    ~Library() {
        // Closes a socket that was bound but not served; Finish sets the descriptor to -1 once the
        // daemon has closed it.
        if (m_listening.fd >= 0) close(m_listening.fd);
    }

    int Bind() {
        m_listening = OpenListenSocket(m_settings.address, m_settings.port);
        return m_listening.port;
    }
    bool Start();
    void RunTimers() { m_timers.Run(); }
    void StopTimers() { m_timers.Stop(); }
    void Finish();
    bool Running() const { return m_running; }

private:
    static MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                                const char* upload, size_t* size, void** context);
    static void* OnUri(void* cls, const char* uri, MHD_Connection* c);
    static void OnCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode code);
    static void OnConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code);

    MHD_Result Begin(PendingRequest& pending, const char* method);
    MHD_Result Take(PendingRequest& pending, const char* upload, size_t* size);
    MHD_Result Dispatch(PendingRequest& pending);
    void Answer(PendingRequest& pending);
    MHD_Result AnswerAtOnce(PendingRequest& pending);
    ShellReply Answered(const ShellRequest& request);
    void Release(PendingRequest& pending);
    std::vector<MHD_OptionItem> Options();
    ShellReply Refusal(int status, const ShellRequest& request) const;
    bool Stopping();

    HttpServerShell& m_shell;
    ShellSettings m_settings;
    TlsPem m_tls;
    ListenSocket m_listening;
    // Declared before m_connections, whose constructor is given a reference to it.
    TimerQueue m_timers;
    ShellConnections m_connections;
    // Null when answersAtOnce is set.
    std::unique_ptr<WorkerPool> m_workers;
    MHD_Daemon* m_daemon = nullptr;
    std::atomic<bool> m_running{false};
    // Guards m_suspended and m_stopping, and the hand-over of a reply from a worker.
    std::mutex m_mutex;
    // Requests whose connection is suspended and still has to be resumed; not owned. Whoever
    // removes an entry does the resuming, so that each suspension is ended once.
    std::unordered_set<PendingRequest*> m_suspended;
    bool m_stopping = false;
};

// The workers exist before the daemon starts, because a request may arrive before MHD_start_daemon
// returns. The port argument is 0 since the socket from Bind is passed as an option. Without a
// successful Bind this returns false.
bool HttpServerShell::Library::Start() {
    if (m_listening.fd < 0) return false;
    unsigned int flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (m_listening.ipv6) flags |= MHD_USE_IPv6;
    if (!m_tls.cert.empty()) flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> options = Options();
    if (!m_settings.answersAtOnce) m_workers = std::make_unique<WorkerPool>(m_settings.threads);
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_ARRAY, options.data(),
                                MHD_OPTION_END);
    if (m_daemon == nullptr && m_workers) m_workers->Finish();
    m_running = m_daemon != nullptr;
    if (m_running) m_connections.StartSweeping();
    return m_running;
}

std::vector<MHD_OptionItem> HttpServerShell::Library::Options() {
    // Past twice our own limits the library closes new connections at once;
    // below that, ours are answered 503.
    const auto hardTotal = static_cast<intptr_t>(std::max(1, m_settings.maxConnections) * 2);
    // The default of 128 gives 256 here; 0 or less counts as 1 and gives 2, since the library
    // reads 0 as no limit.
    const auto hardPerPeer = static_cast<intptr_t>(std::max(1, m_settings.maxConnectionsPerPeer) * 2);
    // Rounded up to whole seconds: 5000 ms gives 5, 5001 ms gives 6. At least 1, because 0 would
    // switch the library's timeout off.
    const auto idleSeconds = static_cast<intptr_t>(std::max(1, (m_settings.readTimeoutMs + 999) / 1000));
    // With the default of 16384 header bytes this comes to 24576 for each connection.
    const auto memory = static_cast<intptr_t>(m_settings.maxHeaderBytes + kConnectionMemoryBeyondHeaders);
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_LISTEN_SOCKET, m_listening.fd, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, hardTotal, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, hardPerPeer, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnUri), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), this},
    };
    // Only when requests are answered on the reading threads does the daemon need several; a
    // single one needs no pool.
    if (m_settings.answersAtOnce && m_settings.threads > 1) {
        options.push_back({MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(m_settings.threads), nullptr});
    }
    if (!m_tls.cert.empty()) {
        // The option's field is a plain void*, hence the casts. The strings belong to m_tls, which
        // outlives the daemon.
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_tls.cert.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_tls.key.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    return options;
}

// Answers what is being answered, releases what is held, then closes every
// connection and the listening socket.
void HttpServerShell::Library::Finish() {
    {
        // Set before the workers finish: from here on Dispatch refuses new requests and Answer
        // holds no reply back.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    if (m_workers) m_workers->Finish();
    std::vector<PendingRequest*> held;
    {
        // What is left after the workers are done are held replies. Clearing the set under the
        // lock makes a later Release of the same request do nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        held.assign(m_suspended.begin(), m_suspended.end());
        m_suspended.clear();
    }
    // Must come before MHD_stop_daemon, which may not be called while connections are suspended.
    for (PendingRequest* pending : held) MHD_resume_connection(pending->mhd);
    m_running = false;
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_listening.fd = -1;  // closed with the daemon
}

bool HttpServerShell::Library::Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

// The callback sees the status and any Retry-After, and may add a body. The ending and the hold
// are set after it, so that a refusal leaves whole and without delay whatever the callback wrote
// there.
ShellReply HttpServerShell::Library::Refusal(int status, const ShellRequest& request) const {
    ShellReply reply;
    reply.status = status;
    if (status == 503) reply.headers.emplace_back("Retry-After", kRetryAfterSeconds);
    if (m_shell.m_refused) m_shell.m_refused(request, reply);
    reply.headers.emplace_back("Connection", "close");
    reply.ending = ReplyEnding::Whole;
    reply.holdMs = 0;
    return reply;
}

// Runs when the request line has been read, before the headers; the returned object becomes the
// request's context and is freed in OnCompleted. A target "/a?x=1" gives the path "/a"; without a
// '?' find returns npos and the path is the whole target.
void* HttpServerShell::Library::OnUri(void*, const char* uri, MHD_Connection* c) {
    auto* pending = new PendingRequest;
    pending->mhd = c;
    pending->request.target = uri != nullptr ? uri : "";
    pending->request.path = pending->request.target.substr(0, pending->request.target.find('?'));
    return pending;
}

// Ends the life of the PendingRequest from OnUri. ReplyOut is told only of requests that completed
// normally, not of those cut off by an error, a timeout or the shutdown.
void HttpServerShell::Library::OnCompleted(void* cls, MHD_Connection*, void** context,
                                           MHD_RequestTerminationCode code) {
    auto* pending = static_cast<PendingRequest*>(*context);
    *context = nullptr;
    if (pending == nullptr) return;
    if (pending->connection != nullptr && code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
        static_cast<Library*>(cls)->m_connections.ReplyOut(pending->connection);
    delete pending;
}

// The slot behind `socketContext` lasts as long as the connection, across all its requests: it
// takes what Opened returns, Begin reads it for each request, and the closing call hands it to
// Closed.
void HttpServerShell::Library::OnConnection(void* cls, MHD_Connection* c, void** socketContext,
                                            MHD_ConnectionNotificationCode code) {
    Library& library = *static_cast<Library*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        if (*socketContext != nullptr) library.m_connections.Closed(static_cast<ShellConnection*>(*socketContext));
        *socketContext = nullptr;
        return;
    }
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // The slot then stays null, and the connection's requests go on without limits or a peer
    // address.
    if (fd == nullptr) return;
    // Small replies go out at once instead of waiting for more to send.
    const int on = 1;
    setsockopt(fd->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    *socketContext =
        library.m_connections.Opened(fd->connect_fd, NumericAddress(peer != nullptr ? peer->client_addr : nullptr));
}

// The library calls this several times for one request. A body in two pieces leads to Begin, Take,
// Take and, with a size of 0, Dispatch; after a resume one more call finds `answered` set and
// queues the reply. The order of the tests follows that sequence.
MHD_Result HttpServerShell::Library::OnRequest(void* cls, MHD_Connection*, const char*, const char* method, const char*,
                                               const char* upload, size_t* size, void** context) {
    Library& library = *static_cast<Library*>(cls);
    auto* pending = static_cast<PendingRequest*>(*context);
    if (pending == nullptr) return MHD_NO;
    if (!pending->started) return library.Begin(*pending, method);
    if (*size != 0) return library.Take(*pending, upload, size);
    if (!pending->dispatched) return library.Dispatch(*pending);
    if (pending->answered) return QueueReply(pending->mhd, pending->reply);
    return MHD_YES;
}

// The headers have come: a connection over the limits, or a body announced
// over its limit, is refused before anything more is read.
MHD_Result HttpServerShell::Library::Begin(PendingRequest& pending, const char* method) {
    pending.started = true;
    ShellRequest& request = pending.request;
    request.method = method;
    MHD_get_connection_values(pending.mhd, MHD_HEADER_KIND, &AddHeader, &request.headers);
    const MHD_ConnectionInfo* socket = MHD_get_connection_info(pending.mhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    // The pointer that OnConnection stored for this connection.
    pending.connection = socket != nullptr ? static_cast<ShellConnection*>(socket->socket_context) : nullptr;
    if (pending.connection != nullptr) request.remoteAddr = pending.connection->peer;
    if ((pending.connection != nullptr && pending.connection->overLimit) || Stopping())
        return QueueReply(pending.mhd, Refusal(503, request));
    const std::string length = request.Header("Content-Length");
    // With the default limit of 1048576, a length of 1048576 passes and 1048577 is refused. A
    // number too large for strtoull becomes its maximum and is refused too. Take still counts the
    // bytes that really come.
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > m_settings.maxBody)
        return QueueReply(pending.mhd, Refusal(413, request));
    return MHD_YES;
}

// A piece of the body; a body without a length that grows past the limit
// is refused at that piece, and the rest is never read.
MHD_Result HttpServerShell::Library::Take(PendingRequest& pending, const char* upload, size_t* size) {
    // The library accepts no queued reply in the middle of an upload, so this one is written to
    // the connection directly, and MHD_NO then makes the library close it.
    if (pending.request.body.size() + *size > m_settings.maxBody) {
        WriteReplyAndClose(pending.mhd, Refusal(413, pending.request));
        return MHD_NO;
    }
    // Setting the size to 0 afterwards tells the library that the whole piece was taken; otherwise
    // it would offer the rest again.
    pending.request.body.append(upload, *size);
    *size = 0;
    return MHD_YES;
}

// Called once the body is complete. RequestIn comes first, so that the request counts as received
// however it is then answered.
MHD_Result HttpServerShell::Library::Dispatch(PendingRequest& pending) {
    pending.dispatched = true;
    if (pending.connection != nullptr) m_connections.RequestIn(pending.connection);
    if (Stopping()) return QueueReply(pending.mhd, Refusal(503, pending.request));
    if (m_settings.answersAtOnce) return AnswerAtOnce(pending);
    // Suspended before the job is posted: a worker could otherwise resume the connection before it
    // was suspended.
    MHD_suspend_connection(pending.mhd);
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Asked again under the lock that guards the insertion. Either Finish finds the request in
        // m_suspended, or the request finds m_stopping set here; it cannot slip between the two.
        refused = m_stopping;
        if (refused) {
            pending.reply = Refusal(503, pending.request);
            pending.answered = true;
        } else {
            m_suspended.insert(&pending);
        }
    }
    if (refused) {
        // The library then calls OnRequest again, which finds `answered` set and queues the 503.
        MHD_resume_connection(pending.mhd);
    } else {
        // The job keeps a reference: `pending` lives until OnCompleted, which does not come while
        // the connection is suspended.
        m_workers->Post([this, &pending] { Answer(pending); });
    }
    return MHD_YES;
}

// On the thread that read the request: a reply that goes at once is queued
// here; one held back waits on a timer with its connection suspended.
MHD_Result HttpServerShell::Library::AnswerAtOnce(PendingRequest& pending) {
    ShellReply reply = Answered(pending.request);
    if (reply.holdMs <= 0) {
        pending.reply = std::move(reply);
        pending.answered = true;
        return QueueReply(pending.mhd, pending.reply);
    }
    // Copied out because `reply` is moved from before the timer is set.
    const int holdMs = reply.holdMs;
    MHD_suspend_connection(pending.mhd);
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.reply = std::move(reply);
        pending.answered = true;
        // A server that is stopping skips the wait, and the reply goes out on the resume below.
        hold = !m_stopping;
        if (hold) m_suspended.insert(&pending);
    }
    if (hold) {
        m_timers.At(TimerQueue::Clock::now() + std::chrono::milliseconds(holdMs),
                    [this, &pending] { Release(pending); });
    } else {
        MHD_resume_connection(pending.mhd);
    }
    return MHD_YES;
}

// Turns an exception from the tool into a 500 with its message as the body, instead of letting it
// unwind through the library's C callback or a worker.
ShellReply HttpServerShell::Library::Answered(const ShellRequest& request) {
    try {
        return m_shell.m_answer(request);
    } catch (const std::exception& error) {
        ShellReply reply;
        reply.status = 500;
        reply.body = error.what();
        return reply;
    }
}

// On a worker: the tool's answer, then the connection goes on at once, or
// when a held reply's time has come.
void HttpServerShell::Library::Answer(PendingRequest& pending) {
    // The tool runs without the lock, so that other workers and the reading thread go on
    // meanwhile.
    ShellReply reply = Answered(pending.request);
    const int holdMs = reply.holdMs;
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.reply = std::move(reply);
        pending.answered = true;
        // Dispatch has already entered the request in m_suspended. A held reply leaves it there
        // for Release or Finish; otherwise it is removed here, so that Finish does not resume it a
        // second time.
        hold = holdMs > 0 && !m_stopping;
        if (!hold) m_suspended.erase(&pending);
    }
    if (hold) {
        m_timers.At(TimerQueue::Clock::now() + std::chrono::milliseconds(holdMs),
                    [this, &pending] { Release(pending); });
    } else {
        // Nothing may touch `pending` after this: the daemon's thread can send the reply and
        // delete it at once.
        MHD_resume_connection(pending.mhd);
    }
}

// Runs when a hold is over. If the entry is gone, Finish has resumed the request and it may be
// deleted already, so only its address is used before the return.
void HttpServerShell::Library::Release(PendingRequest& pending) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_suspended.erase(&pending) == 0) return;
    }
    MHD_resume_connection(pending.mhd);
}

HttpServerShell::HttpServerShell(const ShellSettings& settings, Answer answer, Refused refused)
    : m_settings(settings), m_answer(std::move(answer)), m_refused(std::move(refused)) {
    // A peer that goes away mid-answer fails the write (over TLS too)
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Made last, when the callbacks it reaches through the shell are in place; throws when the TLS
    // files cannot be used.
    m_library = std::make_unique<Library>(*this, settings);
}

// Defined here because unique_ptr needs the complete Library to destroy it.
HttpServerShell::~HttpServerShell() = default;

int HttpServerShell::Bind() { return m_library->Bind(); }

// A Stop that came before Run makes it return true without serving. Otherwise this thread stays in
// RunTimers until Stop, then winds the server down in Finish before it returns.
bool HttpServerShell::Run() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return true;
    }
    if (!m_library->Start()) return false;
    m_library->RunTimers();
    m_library->Finish();
    return true;
}

// The flag is set under the mutex so that a Pause about to wait cannot miss the notification. Stop
// does not wait for the end: the winding down happens on the thread in Run.
void HttpServerShell::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_library->StopTimers();
}

bool HttpServerShell::Running() const { return m_library->Running(); }

// The predicate keeps a spurious wakeup from cutting the wait short. The flag is never reset, so
// after Stop every Pause returns at once.
void HttpServerShell::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

}  // namespace kxcommon
