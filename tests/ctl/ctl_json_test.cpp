// --json: documents that parse, stable field names, numbers as numbers with
// their units, booleans as booleans, null for markers and empty texts, and the
// result code of a read that failed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <set>
#include <utility>

#include "protocol/hvx_handler.h"
#include "tests/ctl/ctl_fixture.h"

namespace {

using Args = std::vector<std::string>;

QJsonDocument Parsed(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document;
}

TEST_F(CtlTest, ShowJsonHoldsThePanelsAskedForWithTextsAndNumbers) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"show", "statistics", "status", "satellite", "settings", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject show = Parsed(r.out).object();
    EXPECT_EQ(show["mode"].toString(), "Normal operation");
    EXPECT_EQ(show["port"].toString().toStdString(), sim.Link());
    const QJsonObject panels = show["panels"].toObject();
    EXPECT_EQ(panels.keys(), (QStringList{"satellite", "settings", "statistics", "status"}));
    EXPECT_EQ(panels["status"]["category"].toInt(), 0x91);
    EXPECT_EQ(panels["statistics"]["caption"].toString(), "Cat 0x92 - Receiver statistics");
    EXPECT_FALSE(panels["statistics"].toObject().contains("error"));
    // The field keys in the dialog's order, each with its field under it.
    const QJsonArray keys = panels["status"]["fields"].toArray();
    ASSERT_EQ(keys.size(), 11);
    EXPECT_EQ(keys[0].toString(), "locked");
    EXPECT_EQ(keys[10].toString(), "bitrate");
    for (const QJsonValue& key : keys) {
        EXPECT_TRUE(panels["status"][key.toString()].isObject()) << key.toString().toStdString();
    }

    struct Case {
        const char* name;
        const char* panel;
        const char* key;
        int setting;
        QJsonValue label, text, value, unit;
    };
    const QJsonValue null = QJsonValue::Null;
    const Case cases[] = {
        {"level with its unit", "statistics", "power_level", 1, "Power-level", "-35.20dBmV", -35.2, "dBmV"},
        {"ratio", "statistics", "ber_pre_ldpc", 10, "BER pre-LDPC", "9.77e-04", 9.765625e-4, null},
        {"marker", "statistics", "ber_pre_viterbi", 7, "BER pre-Viterbi", null, null, null},
        {"label without colon", "statistics", "agc", 13, "AGC", "23140", 23140, null},
        {"grouped frequency", "status", "frequency", 2, "Freq", "1.150.000", 1150000, "kHz"},
        {"symbol rate", "status", "symbol_rate", 10, "SymRate", "27.500.000", 27500000, "Bd"},
        {"bitrate", "status", "bitrate", 11, "Bitrate", "61.117.647", 61117647, "bit/s"},
        {"a flag", "status", "locked", 1, "Locked", "TRUE", true, null},
        {"percentage", "status", "roll_off", 6, "Roll-off", "20 %", 20, "%"},
        {"a name", "status", "modulation", 4, "ModType", "DVB-S2 8PSK", null, null},
        {"symbol rate in MBd", "satellite", "symbol_rate", 11, "Symbol rate", "27.5000 M", 27.5, "MBd"},
        {"writable frequency", "settings", "frequency", 3, "Frequency", "1150000", 1150000, "kHz"},
        {"a code", "settings", "lnb_voltage", 10, "LNB voltage", "2", 2, null},
    };
    for (const Case& c : cases) {
        const QJsonObject field = panels[c.panel][c.key].toObject();
        EXPECT_EQ(field["setting"].toInt(), c.setting) << c.name;
        EXPECT_EQ(field["label"], c.label) << c.name;
        EXPECT_EQ(field["text"], c.text) << c.name;
        EXPECT_EQ(field["value"], c.value) << c.name;
        EXPECT_EQ(field["unit"], c.unit) << c.name;
        EXPECT_FALSE(field.contains("error")) << c.name;
    }
}

// A read that fails names its result code on the panel and on its field; the
// fields after it are empty, the panels after it are read.
TEST_F(CtlTest, ShowJsonNamesTheCodeOfAFailedRead) {
    Simulator sim(Dir(), {"--fault", "error@0x92:2"});
    const ProcessResult r = Ctl(sim, {"show", "statistics", "satellite", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const QJsonObject panels = Parsed(r.out).object()["panels"].toObject();
    const QJsonObject statistics = panels["statistics"].toObject();
    EXPECT_EQ(statistics["error"], QJsonValue("HVX_E_ERROR_REPLY")) << r.out;
    EXPECT_EQ(statistics["snr"]["error"], QJsonValue("HVX_E_ERROR_REPLY"));
    EXPECT_EQ(statistics["snr"]["text"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(statistics["power_level"]["value"], QJsonValue(-35.2));
    EXPECT_FALSE(statistics["power_level"].toObject().contains("error"));
    EXPECT_EQ(statistics["mer"]["value"], QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(panels["satellite"].toObject().contains("error"));
    EXPECT_NE(r.err.find("HVX_E_ERROR_REPLY"), std::string::npos) << r.err;
}

TEST_F(CtlTest, ShowJsonPrintsNothingWithoutAUsableModule) {
    Simulator sim(Dir(), {"--type", "5150"});
    const ProcessResult r = Ctl(sim, {"show", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No HVX-5170 connected."), std::string::npos) << r.err;
}

TEST_F(CtlTest, GetJsonGivesTheValueByTypeAndTheRawBits) {
    Simulator sim(Dir());
    struct Case {
        const char* name;
        Args args;
        int type;
        int factor;
        QJsonValue raw, value;
    };
    const Case cases[] = {
        {"level in tenths", {"get", "0x92", "1"}, 2, 10, 4294966944LL, -35.2},
        {"IPv4 address", {"get", "0x03", "1"}, 5, 1, 3232235946LL, "192.168.1.170"},
        {"unsigned", {"get", "1", "5"}, 3, 1, 5170, 5170},
        {"raw asked for", {"get", "0x92", "1", "--raw"}, 2, 10, 4294966944LL, 4294966944LL},
        {"64-bit ratio", {"get64", "11"}, 4, 1, 1073741824, 1073741824},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        args.push_back("--json");
        const ProcessResult r = Ctl(sim, args);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        const QJsonObject got = Parsed(r.out).object();
        EXPECT_EQ(got["type"].toInt(), c.type) << c.name;
        EXPECT_EQ(got["factor"].toInt(), c.factor) << c.name;
        EXPECT_EQ(got["raw"], c.raw) << c.name;
        EXPECT_EQ(got["value"], c.value) << c.name;
        EXPECT_TRUE(got["name"].isString()) << c.name;
    }
}

// A failed read still gives one object on stdout, naming the code, besides
// the failure on stderr.
TEST_F(CtlTest, GetJsonOfAFailedReadNamesTheCode) {
    Simulator sim(Dir(), {"--fault", "error@0x90:3", "--fault", "error@0x92:11"});
    struct Case {
        const char* name;
        Args args;
        int category, setting;
    };
    const Case cases[] = {
        {"get", {"get", "0x90", "3", "--json"}, 0x90, 3},
        {"get64", {"get64", "11", "--json"}, 0x92, 11},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        const QJsonObject got = Parsed(r.out).object();
        EXPECT_EQ(got["category"].toInt(), c.category) << c.name;
        EXPECT_EQ(got["setting"].toInt(), c.setting) << c.name;
        EXPECT_TRUE(got["name"].isString()) << c.name;
        EXPECT_EQ(got["error"], QJsonValue("HVX_E_ERROR_REPLY")) << c.name;
        EXPECT_FALSE(got.contains("value")) << c.name;
        EXPECT_NE(r.err.find("HVX_E_ERROR_REPLY"), std::string::npos) << c.name << r.err;
    }
}

TEST_F(CtlTest, CatalogueJsonGivesSizeTypeAndFactor) {
    const ProcessResult r = CtlWithoutPort({"catalogue", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray rows = Parsed(r.out).array();
    // Every setting the engine knows, each once.
    std::set<std::pair<int, int>> listed;
    for (const QJsonValue& row : rows) {
        const std::pair<int, int> key{row["category"].toInt(), row["setting"].toInt()};
        EXPECT_TRUE(listed.insert(key).second) << "listed twice: " << key.first << "/" << key.second;
    }
    std::set<std::pair<int, int>> known;
    for (const HvxSettingInfo& info : HvxSettingsCatalogue()) {
        known.emplace(static_cast<int>(info.category), static_cast<int>(info.setting));
    }
    EXPECT_EQ(listed, known);
    const QJsonObject expected[] = {
        {{"category", 0x01}, {"setting", 13}, {"size", 4}, {"type", 2}, {"factor", 10},
         {"name", "RF level calibration"}},
        {{"category", 0x03}, {"setting", 1}, {"size", 4}, {"type", 5}, {"factor", 1},
         {"name", "IP address"}},
        {{"category", 0x92}, {"setting", 7}, {"size", 8}, {"type", 4}, {"factor", 1},
         {"name", "BER pre-Viterbi"}},
    };
    for (const QJsonObject& row : expected) {
        EXPECT_TRUE(rows.contains(row)) << QJsonDocument(row).toJson().toStdString();
    }
}

TEST_F(CtlTest, MonitorJsonIsOneObjectPerReading) {
    Simulator sim(Dir(), {"--fault", "no-reply@3"});   // the code rate of the first reading
    const ProcessResult r = Ctl(sim, {"monitor", "--json", "--count", "2", "--interval", "10"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const QJsonObject failed = Parsed(lines[0]).object();
    const QJsonObject good = Parsed(lines[1]).object();
    EXPECT_EQ(failed["lock"], QJsonValue(true));
    EXPECT_EQ(failed["code_rate"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(failed["error"], QJsonValue("HVX_E_RX_FAILED"));
    const QJsonObject expected{
        {"lock", true},       {"modulation", 3},  {"code_rate", 3},  {"power_level_dbmv", -35.2},
        {"snr_db", 12.3},     {"mer_db", 11.8},   {"es_n0_db", 12.1}, {"eb_n0_db", 8.6},
        {"link_margin_db", 4.2}, {"ber_post_ldpc", 5.821e-11}, {"ber_post_bch", 0},
        {"error", QJsonValue::Null}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(good[it.key()], it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(good["time"].isString());
}

// A port tree of the test's own, as sysfs and udev lay it out.
class PortsTree {
public:
    explicit PortsTree(const std::filesystem::path& dir) : m_dir(dir) {
        namespace fs = std::filesystem;
        const fs::path usb = Sys() / "devices/pci0000:00/usb1/1-1";
        const fs::path hardware = usb / "1-1:1.0/ttyUSB0";
        const fs::path node = hardware / "tty/ttyUSB0";
        fs::create_directories(node);
        fs::create_directories(Sys() / "class/tty");
        fs::create_directory_symlink(node, Sys() / "class/tty/ttyUSB0");
        fs::create_directory_symlink(hardware, node / "device");
        fs::create_directories(Sys() / "bus/usb-serial/drivers/ftdi_sio");
        fs::create_directory_symlink(Sys() / "bus/usb-serial/drivers/ftdi_sio", hardware / "driver");
        const std::pair<const char*, const char*> attributes[] = {
            {"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"},
            {"product", "FT232R USB UART"}};   // no serial number
        for (const auto& [file, text] : attributes) std::ofstream(usb / file) << text << "\n";
        fs::create_directories(ById());
        fs::create_symlink("../../ttyUSB0", ById() / "usb-FTDI_FT232R_USB_UART-if00-port0");
    }
    std::filesystem::path Sys() const { return m_dir / "sys"; }
    std::filesystem::path ById() const { return m_dir / "dev/serial/by-id"; }
    Environment Seam() const {
        return {{"HVX5170CTL_TEST_SYSFS", Sys().string()}, {"HVX5170CTL_TEST_BY_ID", ById().string()}};
    }

private:
    std::filesystem::path m_dir;
};

TEST_F(CtlTest, PortsTellWhatTheSystemKnowsAsTextAndJson) {
    const PortsTree tree(Dir());
    const std::string alias = (tree.ById() / "usb-FTDI_FT232R_USB_UART-if00-port0").string();

    const ProcessResult text = RunCtl({"ports"}, ConfigHome(), tree.Seam());
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "ttyUSB0\tftdi_sio\t0403:6001\tFTDI\tFT232R USB UART\t-\t" + alias + "\n");

    const ProcessResult json = RunCtl({"ports", "--json"}, ConfigHome(), tree.Seam());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonArray ports = Parsed(json.out).array();
    ASSERT_EQ(ports.size(), 1);
    const QJsonObject expected{
        {"name", "ttyUSB0"},          {"path", "/dev/ttyUSB0"},      {"driver", "ftdi_sio"},
        {"usb_vendor_id", "0403"},    {"usb_product_id", "6001"},    {"manufacturer", "FTDI"},
        {"product", "FT232R USB UART"}, {"serial_number", QJsonValue::Null},
        {"by_id", QString::fromStdString(alias)}};
    EXPECT_EQ(ports[0].toObject(), expected);
}

}  // namespace
