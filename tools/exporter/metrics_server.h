// The exporter's HTTP side on libmicrohttpd: GET /metrics, GET / (a page that
// links to it), 404 for any other path and 405 for any other method.
//
// libmicrohttpd serves every connection from one event loop, never a thread
// per client, so a slow or idle client holds up nobody; the limits below
// bound what one client and all of them together may take. A scrape does not
// block the loop either: its connection is suspended until the readings are
// in, and resumed by whichever module thread finishes last.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;

inline constexpr unsigned kMaxConnections = 128;
// One client address takes at most half: a host that holds its connections
// open cannot shut out the Prometheus server.
inline constexpr unsigned kMaxConnectionsPerClient = 64;
inline constexpr unsigned kIdleTimeoutSeconds = 10;
inline constexpr std::size_t kConnectionMemory = 16 * 1024;   // request line and headers fit in it
inline constexpr unsigned kMaxHeaders = 64;

class MetricsServer {
public:
    // Starts a scrape; `reply` is then called once, from any thread, with the
    // metrics text.
    using Reply = std::function<void(std::string)>;
    using Scrape = std::function<void(Reply reply)>;

    // Listens on `address`; nullptr and the reason when it cannot.
    static std::unique_ptr<MetricsServer> Start(const sockaddr* address, socklen_t length, Scrape scrape,
                                                std::string& error);
    // Stops listening and ends every connection; no scrape may be pending.
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // The address it listens on, as "127.0.0.1:9517" or "[::]:9517".
    std::string ListeningAddress() const;

private:
    explicit MetricsServer(Scrape scrape) : m_scrape(std::move(scrape)) {}

    Scrape m_scrape;
    MHD_Daemon* m_daemon = nullptr;

    friend struct ServerCallbacks;
};
