// The least a program can do to hold an exchange with the module: replays a
// list of requests on a port and reads each reply with one blocking read per
// reply (VMIN set to its length), nothing else. It asks the kernel for the
// same prompt wake-ups as the tool (a short time slice, a small timer slack),
// so that on a busy machine the two are scheduled alike. The benchmarks set
// the tool against it on the same simulator, so that the tool's share of the
// time is told apart from the simulator's and the line's.
//
//   hvx_reference_client PORT EXCHANGES
//
// EXCHANGES holds one exchange a line: the request in hex, a space, the
// reply's length in characters. Prints "slice-ns N", the time slice the
// kernel reported while it ran, "first-request-us N", when the first request
// was written, then for each exchange the microseconds from the program's
// start to the end of its reply. Exit status 1 when the
// port or the list cannot be used or a reply does not come within 5 s.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serial/prompt_wakeups.h"

namespace {

struct Exchange {
    std::vector<unsigned char> request;
    std::size_t replyLength = 0;
};

bool ReadExchanges(const char* path, std::vector<Exchange>* exchanges) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hex;
        Exchange exchange;
        if (!(words >> hex >> exchange.replyLength) || hex.size() % 2 != 0) return false;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            exchange.request.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        exchanges->push_back(std::move(exchange));
    }
    return in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<Exchange> exchanges;
    if (argc != 3 || !ReadExchanges(argv[2], &exchanges)) {
        std::fprintf(stderr, "usage: hvx_reference_client PORT EXCHANGES\n");
        return 1;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios line{};
    if (fd < 0 || tcgetattr(fd, &line) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const PromptWakeups wakeups;
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cc[VTIME] = 0;
    std::vector<long long> ends;
    ends.reserve(exchanges.size());
    long long firstRequest = -1;
    std::signal(SIGALRM, SIG_DFL);
    unsigned char reply[4096];
    for (const Exchange& exchange : exchanges) {
        if (exchange.replyLength > sizeof reply) return 1;
        // One wake-up for the whole reply where the tty allows it (VMIN <= 255).
        const cc_t wakeAt = static_cast<cc_t>(exchange.replyLength < 255 ? exchange.replyLength : 255);
        if (line.c_cc[VMIN] != wakeAt) {
            line.c_cc[VMIN] = wakeAt;
            if (tcsetattr(fd, TCSANOW, &line) != 0) return 1;
        }
        if (firstRequest < 0) {
            firstRequest =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        }
        if (write(fd, exchange.request.data(), exchange.request.size()) !=
            static_cast<ssize_t>(exchange.request.size())) {
            return 1;
        }
        alarm(5);   // a reply that never comes ends the run
        for (std::size_t got = 0; got < exchange.replyLength;) {
            const ssize_t n = read(fd, reply + got, exchange.replyLength - got);
            if (n <= 0) return 1;
            got += static_cast<std::size_t>(n);
        }
        alarm(0);
        ends.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
    }
    const unsigned long long slice = ThreadTimeSliceNs();
    close(fd);
    std::printf("slice-ns %llu\n", slice);
    std::printf("first-request-us %lld\n", firstRequest);
    for (const long long end : ends) std::printf("%lld\n", end);
    return 0;
}
