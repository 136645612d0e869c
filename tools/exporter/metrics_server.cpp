#include "tools/exporter/metrics_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "tools/exporter/metrics_text.h"

namespace {

constexpr std::string_view kIndexPage =
    "<!DOCTYPE html>\n<html><head><title>hvx5170-exporter</title></head>\n"
    "<body><h1>hvx5170-exporter</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";

// A scrape in flight: filled in by the module thread that finishes last.
struct PendingScrape {
    MHD_Connection* connection = nullptr;
    std::mutex mutex;
    bool answered = false;
    std::string body;
};

MHD_Result Respond(MHD_Connection* connection, unsigned status, std::string_view body,
                   std::string_view contentType, const char* allow = nullptr) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(contentType).c_str());
    if (allow != nullptr) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Plain(MHD_Connection* connection, unsigned status, std::string_view text,
                 const char* allow = nullptr) {
    return Respond(connection, status, text, "text/plain; charset=utf-8", allow);
}

}  // namespace

struct ServerCallbacks {
    // Called first when the request line and headers are in, and again after
    // a suspended scrape is resumed.
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char*, size_t*, void** context) {
        auto* server = static_cast<MetricsServer*>(cls);
        if (*context != nullptr) {
            auto& pending = *static_cast<std::shared_ptr<PendingScrape>*>(*context);
            std::lock_guard lock(pending->mutex);
            if (!pending->answered) return MHD_YES;
            return Respond(connection, MHD_HTTP_OK, pending->body, kMetricsContentType);
        }
        const int headers = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
        if (headers < 0 || static_cast<unsigned>(headers) > kMaxHeaders) {
            return Plain(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Too many header fields\n");
        }
        const std::string_view verb = method;
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
            return Plain(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", "GET, HEAD");
        }
        // Nothing here takes a body: one is refused before it is read.
        if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH) != nullptr ||
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr) {
            return Plain(connection, MHD_HTTP_CONTENT_TOO_LARGE, "A request body is not accepted\n");
        }
        const std::string_view path = url;
        if (path == "/") return Respond(connection, MHD_HTTP_OK, kIndexPage, "text/html; charset=utf-8");
        if (path != "/metrics") return Plain(connection, MHD_HTTP_NOT_FOUND, "Not found\n");

        auto pending = std::make_shared<PendingScrape>();
        pending->connection = connection;
        *context = new std::shared_ptr<PendingScrape>(pending);
        MHD_suspend_connection(connection);
        server->m_scrape([pending](std::string body) {
            {
                std::lock_guard lock(pending->mutex);
                pending->body = std::move(body);
                pending->answered = true;
            }
            MHD_resume_connection(pending->connection);
        });
        return MHD_YES;
    }

    static void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
        delete static_cast<std::shared_ptr<PendingScrape>*>(*context);
        *context = nullptr;
    }
};

std::unique_ptr<MetricsServer> MetricsServer::Start(const sockaddr* address, socklen_t, Scrape scrape,
                                                    std::string& error) {
    std::unique_ptr<MetricsServer> server(new MetricsServer(std::move(scrape)));
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // The wildcard takes IPv4 clients too, as ":PORT" promises.
        flags |= IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
    }
    server->m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &ServerCallbacks::Access, server.get(),
        MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerClient,
        MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_NOTIFY_COMPLETED, &ServerCallbacks::Completed, nullptr,
        MHD_OPTION_END);
    if (server->m_daemon == nullptr) {
        error = std::strerror(errno);
        return nullptr;
    }
    return server;
}

MetricsServer::~MetricsServer() {
    if (m_daemon != nullptr) MHD_stop_daemon(m_daemon);
}

std::string MetricsServer::ListeningAddress() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_LISTEN_FD);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (info == nullptr || getsockname(info->listen_fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return {};
    }
    char host[INET6_ADDRSTRLEN] = {};
    if (bound.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(bound);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(bound);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
}
