// What the exporter answers over HTTP, and that no client can hold up the
// scrapes of others: bounded requests, bounded connections, no waiting on a
// slow client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/exporter/exporter_programs.h"
#include "tests/test_names.h"

namespace {

// A module port that is not there: every scrape has its answer at once.
const std::vector<std::string> kAbsentModule{"/dev/hvx-exporter-test-absent"};

// Reads to the connection's end within the deadline: the answer's status, 0
// for none.
int AnswerStatus(int fd) {
    std::string all;
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    while (poll(&readable, 1, static_cast<int>(kEventDeadline.count() * 1000)) > 0) {
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all.rfind("HTTP/1.", 0) == 0 && all.size() > 12 ? std::stoi(all.substr(9, 3)) : 0;
}

// The server closed the connection without a word.
bool ClosedUnanswered(int fd) {
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&readable, 1, static_cast<int>(kEventDeadline.count() * 1000)) <= 0) return false;
    char c = 0;
    return recv(fd, &c, 1, 0) <= 0;
}

struct RequestCase {
    const char* name;
    std::string request;
    int status;
    const char* inHead;     // a header the answer must carry
    const char* inBody;
};

std::string ManyHeaders(int count) {
    std::string headers;
    for (int i = 0; i < count; ++i) headers += "X-Header-" + std::to_string(i) + ": x\r\n";
    return headers;
}

class ExporterRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ExporterRequests, AreAnsweredByTheirRules) {
    ExporterProgram exporter(kAbsentModule);
    const RequestCase& row = GetParam();
    const HttpAnswer answer = HttpExchange(exporter.Port(), row.request);
    EXPECT_EQ(answer.status, row.status) << answer.head;
    EXPECT_NE(answer.head.find(row.inHead), std::string::npos) << answer.head;
    EXPECT_NE(answer.body.find(row.inBody), std::string::npos) << answer.body;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExporterRequests,
    ::testing::Values(
        RequestCase{"Metrics", "GET /metrics HTTP/1.0\r\n\r\n", 200, "Content-Type: text/plain; version=0.0.4",
                    "hvx5170_up{port=\"/dev/hvx-exporter-test-absent\"} 0"},
        RequestCase{"MetricsHead", "HEAD /metrics HTTP/1.0\r\n\r\n", 200, "version=0.0.4", ""},
        RequestCase{"IndexLinksToMetrics", "GET / HTTP/1.0\r\n\r\n", 200, "text/html", "href=\"/metrics\""},
        RequestCase{"UnknownPath", "GET /metrics/x HTTP/1.0\r\n\r\n", 404, "", ""},
        RequestCase{"PathWithAPort", "GET /metrics?port=/dev/ttyS0 HTTP/1.0\r\n\r\n", 200, "", "hvx5170_up{port=\"/dev/hvx-exporter-test-absent\"} 0"},
        RequestCase{"Post", "POST /metrics HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405, "Allow: GET, HEAD", ""},
        RequestCase{"Body", "GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd", 413, "", ""},
        RequestCase{"TooManyHeaders", "GET /metrics HTTP/1.1\r\nHost: x\r\n" + ManyHeaders(64) + "\r\n", 431, "", ""},
        RequestCase{"HeadersTooLarge",
                    "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431, "",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Clients that send half a request and then nothing, as many as the server
// takes from one address, keep no other client's scrape waiting: the one
// connection too many from that address is closed unanswered, a client from
// another address is served.
TEST(ExporterClients, SlowClientsHoldUpNoOtherClientsScrape) {
    ExporterProgram exporter(kAbsentModule);
    std::vector<int> slow;
    const std::string half = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (int i = 0; i < 64; ++i) {
        const int fd = ConnectFrom(exporter.Port(), "127.0.0.1");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
        slow.push_back(fd);
    }
    const int excess = ConnectFrom(exporter.Port(), "127.0.0.1");
    ASSERT_GE(excess, 0);
    EXPECT_TRUE(ClosedUnanswered(excess));
    close(excess);

    const int other = ConnectFrom(exporter.Port(), "127.0.0.2");
    ASSERT_GE(other, 0);
    const std::string request = "GET /metrics HTTP/1.0\r\n\r\n";
    ASSERT_EQ(send(other, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(AnswerStatus(other), 200);
    close(other);
    for (int fd : slow) close(fd);
}

}  // namespace
