#include "ThroughputBench.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "BareServer.h"
#include "KxdeviceServer.h"
#include "LinkSettings.h"
#include "MarkdownTable.h"

namespace netbench {

namespace {

const char* const kRequest = R"({"id":1,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
const long kMaxCallsPerClient = 10000000;
const long kMaxFailures = 100;

ClientCounts Minus(const ClientCounts& a, const ClientCounts& b) {
    return {a.ok - b.ok, a.challenges - b.challenges, a.connections - b.connections, a.failures - b.failures};
}

void Add(ClientCounts& total, const ClientCounts& part) {
    total.ok += part.ok;
    total.challenges += part.challenges;
    total.connections += part.connections;
    total.failures += part.failures;
}

// The measured window of a run: after every client's login and warm-up.
struct Window {
    Clock::time_point begin;
    Clock::time_point end;
};

// One client calling without pause from the start to the window's end; what
// it counted within the window.
ClientCounts Client(int port, bool quickAck, const Window& window) {
    DigestClient client(port, kUser, kPassword, kRequest, quickAck);
    ClientCounts before;
    bool counting = false;
    long calls = 0;
    while (calls++ < kMaxCallsPerClient && client.Counts().failures < kMaxFailures) {
        const Clock::time_point now = Clock::now();
        if (now >= window.end) break;
        if (!counting && now >= window.begin) {
            before = client.Counts();
            counting = true;
        }
        client.Call();
    }
    return counting ? Minus(client.Counts(), before) : ClientCounts();
}

LoadFigures Load(int port, int clients, bool quickAck, const ThroughputSettings& settings) {
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    Window window;
    window.begin = Clock::now() + seconds(settings.warmupSeconds);
    window.end = window.begin + seconds(settings.seconds);
    std::vector<ClientCounts> counts(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { counts[static_cast<std::size_t>(i)] = Client(port, quickAck, window); });
    for (std::thread& thread : threads) thread.join();
    LoadFigures figures;
    for (const ClientCounts& c : counts) Add(figures.counts, c);
    figures.perSecond = static_cast<double>(figures.counts.ok) / settings.seconds;
    return figures;
}

// kxdevice's reply to the request, for the bare server to send.
std::string DeviceReply(int port) {
    DigestClient client(port, kUser, kPassword, kRequest);
    if (!client.Call()) throw std::runtime_error("kxdevice did not answer the benchmark's request");
    return client.LastBody();
}

}  // namespace

std::vector<ThroughputFigures> RunThroughput(const ThroughputSettings& settings) {
    // The request log costs its write per request, as it does in use; its lines are not kept.
    KxdeviceServer device({"--threads", std::to_string(settings.serverThreads)}, "/dev/null");
    const int devicePort = device.Ports().at(0);
    BareServer bare(DeviceReply(devicePort), settings.serverThreads);
    std::vector<ThroughputFigures> all;
    for (int clients : settings.clients) {
        ThroughputFigures figures;
        figures.clients = clients;
        figures.device = Load(devicePort, clients, false, settings);
        figures.deviceQuickAck = Load(devicePort, clients, true, settings);
        figures.bare = Load(bare.Port(), clients, false, settings);
        all.push_back(figures);
    }
    return all;
}

std::string ThroughputTable(const std::vector<ThroughputFigures>& figures) {
    MarkdownTable table({"clients", "kxdevice requests/s", "bare libmicrohttpd requests/s", "kxdevice / bare",
                         "kxdevice, client ACKing at once", "that / bare",
                         "kxdevice per 1000 requests: new connections, 401s, failures"});
    for (const ThroughputFigures& f : figures) {
        const double perThousand = f.device.counts.ok > 0 ? 1000.0 / static_cast<double>(f.device.counts.ok) : 0;
        table.Row({std::to_string(f.clients), Format("%.0f", f.device.perSecond), Format("%.0f", f.bare.perSecond),
                   Format("%.3g", f.device.perSecond / f.bare.perSecond), Format("%.0f", f.deviceQuickAck.perSecond),
                   Format("%.3g", f.deviceQuickAck.perSecond / f.bare.perSecond),
                   Format("%.1f, %.1f, %.1f", static_cast<double>(f.device.counts.connections) * perThousand,
                          static_cast<double>(f.device.counts.challenges) * perThousand,
                          static_cast<double>(f.device.counts.failures) * perThousand)});
    }
    return table.Text();
}

}  // namespace netbench
