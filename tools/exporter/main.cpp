// hvx5170-exporter: the readings of HVX-5170B modules served to Prometheus.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/utf8_text.h"
#include "tools/exporter/exporter_args.h"
#include "tools/exporter/exporter_words.h"
#include "tools/exporter/metrics_server.h"
#include "tools/exporter/metrics_text.h"
#include "tools/exporter/module_watch.h"

namespace {

std::string HelpText() {
    const ExporterWords& words = Exporter();
    std::string text = "Usage: " + std::string(words.name) + " " + std::string(words.synopsis) + "\n" +
                       std::string(words.summary) + ".\n\n" + std::string(words.description) + "\n\n" +
                       std::string(words.ports) + "\n\nOptions:\n";
    for (const ExporterOption& option : ExporterOptions()) {
        std::string term = "  --" + std::string(option.name);
        if (!option.valueName.empty()) term += " " + std::string(option.valueName);
        term.resize(std::max<std::size_t>(term.size() + 2, 26), ' ');
        text += term + std::string(option.description) + "\n";
    }
    text += "\n" + std::string(words.sharing) + "\n\n" + std::string(words.http) + "\n\nExit status:\n" +
            std::string(words.exitStatus) + "\n\nExamples:\n" + std::string(words.examples) + "\n";
    return text;
}

int Usage(const std::string& message) {
    std::cerr << Exporter().name << ": " << message << "\nTry '" << Exporter().name << " --help'.\n";
    return kExporterUsage;
}

// The modules and the scrapes that read them; scrapes that come after Stop()
// are answered at once with nothing.
class ModuleSet {
public:
    explicit ModuleSet(const ExporterArgs& args) {
        for (const std::string& port : args.ports) {
            m_watches.push_back(std::make_unique<ModuleWatch>(FromUtf8(port).value_or(std::wstring()), port,
                                                              args.minInterval));
        }
    }

    void Scrape(MetricsServer::Reply reply) {
        struct Gathering {
            std::mutex mutex;
            std::vector<ModuleSnapshot> modules;
            std::size_t missing = 0;
            MetricsServer::Reply reply;
        };
        std::lock_guard lock(m_mutex);
        if (m_watches.empty()) {
            reply({});
            return;
        }
        auto gathering = std::make_shared<Gathering>();
        gathering->modules.resize(m_watches.size());
        gathering->missing = m_watches.size();
        gathering->reply = std::move(reply);
        for (std::size_t i = 0; i < m_watches.size(); ++i) {
            m_watches[i]->Want([gathering, i](const ModuleSnapshot& snapshot) {
                std::unique_lock gathered(gathering->mutex);
                gathering->modules[i] = snapshot;
                if (--gathering->missing != 0) return;
                gathered.unlock();
                gathering->reply(MetricsText(gathering->modules));
            });
        }
    }

    // Ends the readings under way; whoever waits is answered.
    void Stop() {
        std::lock_guard lock(m_mutex);
        m_watches.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<ModuleWatch>> m_watches;
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<ExporterArgs> args =
        ParseExporterArgs(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!args) return Usage(error);
    if (args->help) {
        std::cout << HelpText();
        return kExporterOk;
    }
    if (args->version) {
        std::cout << Exporter().name << " " << HVX_VERSION_TEXT << "\n";
        return kExporterOk;
    }
    for (const std::string& port : args->ports) {
        if (!FromUtf8(port)) return Usage("PORT " + port + " is not UTF-8");
    }

    // The signals that end the program are taken by this thread alone, with
    // sigwait; every thread started from here on inherits the mask. A client
    // that goes away mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    ModuleSet modules(*args);
    std::unique_ptr<MetricsServer> server;
    std::string reasons;
    for (const sockaddr_storage& address : ListenAddresses(args->listen, error)) {
        std::string reason;
        server = MetricsServer::Start(reinterpret_cast<const sockaddr*>(&address), sizeof address,
                                      [&modules](MetricsServer::Reply reply) { modules.Scrape(std::move(reply)); },
                                      reason);
        if (server) break;
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (!server) {
        std::cerr << Exporter().name << ": cannot listen on " << args->listen << ": " << reasons << "\n";
        return kExporterFailure;
    }
    std::cerr << Exporter().name << ": listening on " << server->ListeningAddress() << std::endl;

    int signalNumber = 0;
    sigwait(&ending, &signalNumber);
    modules.Stop();
    server.reset();
    return kExporterOk;
}
