/*
 * Parses HTTP/1.x responses out of a byte stream with a small state machine. Feed appends to
 * m_buffer and repeats Step until it needs more bytes; each step removes what it has used.
 * StartResponse chooses the body's framing, and Complete queues the response for Take and returns
 * to the head state. Bytes of a following response stay in the buffer, so one Feed can complete
 * several. Once broken, a stream accepts nothing more.
 */
#include "HttpResponseStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace netbench {

namespace {

// A head longer than this is not a reply of the servers measured here.
const std::size_t kMaxHead = 64 * 1024;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Only the text is lowered, so the word must be given in lower case.
bool Contains(std::string text, const std::string& word) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}

}  // namespace

std::string HeaderValue(const std::string& head, const std::string& name) {
    std::size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const std::size_t start = line + 2;
        // The head is cut before its blank line, so its last header has no line end and runs to
        // the end of the string.
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::size_t colon = head.find(':', start);
        // The colon must lie inside this line; otherwise a line without one would borrow the colon
        // of a later line.
        if (colon != std::string::npos && colon < end && SameName(head.substr(start, colon - start), name)) {
            std::size_t value = colon + 1;
            while (value < end && (head[value] == ' ' || head[value] == '\t')) ++value;
            return head.substr(value, end - value);
        }
        line = end < head.size() ? end : std::string::npos;
    }
    return "";
}

bool HttpResponseStream::Feed(const char* data, std::size_t size) {
    if (m_broken) return false;
    m_buffer.append(data, size);
    while (Step()) {
    }
    return !m_broken;
}

void HttpResponseStream::End() {
    // In any other state an unfinished response is not queued.
    if (m_state == State::UntilClose) Complete();
}

std::vector<HttpResponse> HttpResponseStream::Take() {
    std::vector<HttpResponse> done;
    done.swap(m_done);
    return done;
}

// True means progress was made and another step may follow at once.
bool HttpResponseStream::Step() {
    switch (m_state) {
        case State::Head: {
            const std::size_t end = m_buffer.find("\r\n\r\n");
            if (end == std::string::npos) {
                // The limit applies while no blank line has come.
                m_broken = m_buffer.size() > kMaxHead;
                return false;
            }
            return StartResponse(end);
        }
        case State::Body:
        case State::ChunkData: {
            if (m_buffer.empty()) return false;
            // With 10 bytes left and 4 in the buffer, takes 4, leaves 6 and waits. m_left is above
            // zero on entry, because empty bodies and the last chunk go another way.
            TakeBody(std::min(m_left, m_buffer.size()));
            if (m_left > 0) return false;
            if (m_state == State::Body) {
                Complete();
            } else {
                m_state = State::ChunkEnd;
            }
            return true;
        }
        case State::ChunkEnd:
            // The line end after a chunk's data may itself be split between two reads.
            if (m_buffer.size() < 2) return false;
            m_buffer.erase(0, 2);
            m_state = State::ChunkSize;
            return true;
        case State::ChunkSize: {
            const std::size_t end = m_buffer.find("\r\n");
            if (end == std::string::npos) return false;
            // The number ends at the first character that is not a hex digit, so a chunk extension
            // is ignored: "1a;x=1" gives 26.
            m_left = std::strtoul(m_buffer.c_str(), nullptr, 16);
            m_buffer.erase(0, end + 2);
            m_state = m_left == 0 ? State::Trailer : State::ChunkData;
            return true;
        }
        case State::Trailer: {
            const std::size_t end = m_buffer.find("\r\n");
            if (end == std::string::npos) return false;
            m_buffer.erase(0, end + 2);
            // Trailer lines are dropped one by one; an empty line ends the response.
            if (end == 0) Complete();
            return true;
        }
        case State::UntilClose: TakeBody(m_buffer.size()); return false;
    }
    return false;
}

bool HttpResponseStream::StartResponse(std::size_t headEnd) {
    m_current = HttpResponse();
    m_current.head = m_buffer.substr(0, headEnd);
    m_buffer.erase(0, headEnd + 4);
    // "HTTP/1.1 200" is 12 characters, the shortest head accepted, with the status starting at
    // offset 9.
    if (m_current.head.compare(0, 7, "HTTP/1.") != 0 || m_current.head.size() < 12) {
        m_broken = true;
        return false;
    }
    m_current.status = std::atoi(m_current.head.c_str() + 9);
    m_current.closes = Contains(HeaderValue(m_current.head, "Connection"), "close");
    const std::string length = HeaderValue(m_current.head, "Content-Length");
    // These statuses have no body whatever their headers say, so they are tested before the
    // length.
    if ((m_current.status >= 100 && m_current.status < 200) || m_current.status == 204 || m_current.status == 304) {
        Complete();
    } else if (Contains(HeaderValue(m_current.head, "Transfer-Encoding"), "chunked")) {
        m_state = State::ChunkSize;
    } else if (!length.empty()) {
        m_left = std::strtoul(length.c_str(), nullptr, 10);
        m_state = State::Body;
        // No body byte will come to trigger completion in Step. It must follow the state change,
        // since Complete sets the state back to Head.
        if (m_left == 0) Complete();
    } else {
        m_current.closes = true;
        m_state = State::UntilClose;
    }
    return true;
}

void HttpResponseStream::TakeBody(std::size_t count) {
    // Bytes leave the buffer whether or not they are kept, so the framing is the same either way.
    if (m_keepBodies) m_current.body.append(m_buffer, 0, count);
    m_buffer.erase(0, count);
    if (m_state != State::UntilClose) m_left -= count;
}

void HttpResponseStream::Complete() {
    m_done.push_back(std::move(m_current));
    m_current = HttpResponse();
    m_state = State::Head;
}

}  // namespace netbench
