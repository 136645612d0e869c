// Debian's Prometheus scrapes the exporter, which watches one simulator on
// its pseudo-terminal and one behind ser2net's RFC 2217 accepter; the
// figures are asked of Prometheus' HTTP API.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "tests/exporter/exporter_programs.h"
#include "tests/reliability/processes.h"
#include "tests/support/terminal_server.h"
#include "tests/test_names.h"

namespace {

// The instant vector of a query, by the label port; empty until Prometheus
// has scraped every module at least once.
std::map<std::string, double> ByPort(const std::string& answer) {
    std::map<std::string, double> values;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
    if (document["status"].toString() != "success") return values;
    for (const QJsonValue& series : document["data"].toObject()["result"].toArray()) {
        const QJsonObject object = series.toObject();
        const QString port = object["metric"].toObject()["port"].toString();
        values[port.toStdString()] = object["value"].toArray()[1].toString().toDouble();
    }
    return values;
}

// Asks until the query gives `count` series, or the deadline passes.
std::map<std::string, double> QueryUntil(const PrometheusProgram& prometheus, const std::string& expression,
                                         std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kEventDeadline;
    std::map<std::string, double> values = ByPort(prometheus.Query(expression));
    while (values.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Prometheus tells nothing of a scrape as it happens: ask again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        values = ByPort(prometheus.Query(expression));
    }
    return values;
}

TEST(ExporterPrometheus, FindsEachModulesFiguresThroughTheQueryApi) {
    ScratchDir dirA, dirB, dirP;
    SimProgram direct(dirA.Path(), {});
    const auto state = dirB.Path() / "dvbs.state";
    std::ofstream(state) << "hvx5170-sim state 1\nflash-writes 0\n0x90 3 1278000\n0x90 10 0\n0x90 14 2\n";
    SimProgram behind(dirB.Path(), {"--state", state.string()});
    Ser2netProgram ser2net(dirB.Path(), behind.Link());
    const std::string remote = "rfc2217://127.0.0.1:" + std::to_string(ser2net.TelnetPort());
    ExporterProgram exporter({direct.Link(), remote});
    PrometheusProgram prometheus(dirP.Path(), exporter.Port(), "500ms");

    const auto up = QueryUntil(prometheus, "hvx5170_up", 2);
    EXPECT_EQ(up, (std::map<std::string, double>{{direct.Link(), 1}, {remote, 1}}));
    const auto snr = QueryUntil(prometheus, "hvx5170_snr_db", 2);
    EXPECT_EQ(snr, (std::map<std::string, double>{{direct.Link(), 12.3}, {remote, 12.3}}));
    const auto ebN0 = QueryUntil(prometheus, "hvx5170_ebn0_db", 2);
    EXPECT_EQ(ebN0, (std::map<std::string, double>{{direct.Link(), 8.6}, {remote, 10.3}}));
    const auto locked = QueryUntil(prometheus, "hvx5170_modulation_info{modulation=\"DVB-S QPSK\"}", 1);
    EXPECT_EQ(locked, (std::map<std::string, double>{{remote, 1}}));
    // Prometheus' own view of its target: scraped without error.
    const std::string answer = prometheus.Query("up{job=\"hvx5170\"}");
    EXPECT_NE(answer.find("\"1\"]"), std::string::npos) << answer;
}

}  // namespace
