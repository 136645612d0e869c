// config save, diff and apply: profiles between real simulators, the exit
// statuses, --dry-run and --store, a write refused mid-way, every refused
// file, and a profile edited by jq on its way.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ctl/ctl_fixture.h"

namespace {

using Args = std::vector<std::string>;
using Setting = std::pair<std::uint32_t, std::uint32_t>;

// The settings each request of a simulator log writes, in order.
std::vector<Setting> WritesIn(const std::string& log) {
    std::vector<Setting> writes;
    for (const std::string& line : SplitLines(log)) {
        const auto bar = line.find('|');
        // "|.609010w..." : STX, address, category, setting, command letter.
        if (line.find(" > ") == std::string::npos || bar == std::string::npos || line.size() < bar + 9 ||
            line[bar + 8] != 'w') {
            continue;
        }
        writes.emplace_back(std::stoul(line.substr(bar + 4, 2), nullptr, 16),
                            std::stoul(line.substr(bar + 6, 2), nullptr, 16));
    }
    return writes;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// jq as installed by scripts/setup; the test fails without it.
std::string Jq() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/jq";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    ADD_FAILURE() << "jq not found on PATH (scripts/setup installs it)";
    return "jq";
}

// `jq filter in` into out.
void EditWithJq(const std::string& filter, const std::filesystem::path& in, const std::filesystem::path& out) {
    ChildProcess jq({Jq(), filter, in.string()}, {});
    const ProcessResult r = jq.Finish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    WriteText(out, r.out);
}

class ConfigTest : public CtlTest {
protected:
    // A simulator in a folder of its own, so that several run at once.
    std::unique_ptr<Simulator> Module(const std::string& name, const Args& options = {}) {
        std::filesystem::create_directories(Dir() / name);
        return std::make_unique<Simulator>(Dir() / name, options);
    }
    std::filesystem::path File(const std::string& name) const { return Dir() / name; }

    // Another module set up by hand: tuner mode 1 and a bandwidth, another
    // frequency and LNB voltage, its own I2C address.
    void SetUpDifferently(const Simulator& sim) {
        for (const Args& args : {Args{"set", "0x90", "14", "1"}, Args{"set", "0x90", "15", "54"},
                                 Args{"set", "0x90", "3", "1210000"}, Args{"set", "0x90", "10", "3"},
                                 Args{"set", "0x01", "9", "0x3A"}}) {
            const ProcessResult r = Ctl(sim, args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }

    // The raw value `hvx5170ctl get --raw` reads.
    std::string Raw(const Simulator& sim, const char* category, const char* setting) {
        const ProcessResult r = Ctl(sim, {"-q", "get", "--raw", category, setting});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
};

TEST_F(ConfigTest, ProfileFromOneModuleMakesAnotherTheSame) {
    const auto reference = Module("reference");
    const auto other = Module("other");
    SetUpDifferently(*other);

    ProcessResult r = Ctl(*reference, {"-q", "config", "save", File("rack.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = Ctl(*other, {"-q", "config", "diff", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out,
              "Tuner mode\t3\t1\n"
              "Frequency\t1150000\t1210000\n"
              "Tuner bandwidth\t36\t54\n"
              "LNB voltage\t2\t3\n");

    r = Ctl(*other, {"-q", "config", "apply", File("rack.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Tuner mode\t1\t3\n"
              "Frequency\t1210000\t1150000\n"
              "Tuner bandwidth\t54\t36\n"
              "LNB voltage\t3\t2\n");
    // The tuner mode before the bandwidth it decides on.
    const std::vector<Setting> writes = WritesIn(other->Log());
    const std::vector<Setting> applied(writes.end() - 4, writes.end());
    EXPECT_EQ(applied, (std::vector<Setting>{{0x90, 14}, {0x90, 3}, {0x90, 15}, {0x90, 10}}));

    r = Ctl(*other, {"-q", "config", "diff", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    for (const auto& [category, setting] : {std::pair{"0x90", "14"}, {"0x90", "3"}, {"0x90", "15"},
                                            {"0x90", "10"}, {"0x90", "5"}, {"0x02", "3"}}) {
        EXPECT_EQ(Raw(*other, category, setting), Raw(*reference, category, setting)) << category << " " << setting;
    }
    // The unit's own address stays until asked for.
    EXPECT_EQ(Raw(*other, "0x01", "9"), "58\n");
    r = Ctl(*other, {"-q", "config", "diff", "--include-address", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "I2C address\t0x60\t0x3A\n");
    r = Ctl(*other, {"-q", "config", "apply", "--include-address", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "I2C address\t0x3A\t0x60\n");
}

TEST_F(ConfigTest, DiffAsJsonGivesRawValuesAndTexts) {
    const auto reference = Module("reference");
    const auto other = Module("other");
    ASSERT_EQ(Ctl(*other, {"set", "0x90", "3", "2150000"}).exitCode, 0);
    ASSERT_EQ(Ctl(*reference, {"-q", "config", "save", File("rack.json").string()}).exitCode, 0);

    const ProcessResult r = Ctl(*other, {"-q", "config", "diff", "--json", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "{\"differences\":[{\"category\":144,\"file\":{\"raw\":1150000,\"text\":\"1150000\"},"
                     "\"module\":{\"raw\":2150000,\"text\":\"2150000\"},\"name\":\"Frequency\",\"setting\":3}],"
                     "\"file\":\"" + File("rack.json").string() + "\",\"port\":\"" + other->Link() +
                     "\",\"same\":false}\n");
}

TEST_F(ConfigTest, SaveToStandardOutputAndEditByJqRoundTrips) {
    const auto sim = Module("module");
    ProcessResult r = Ctl(*sim, {"-q", "config", "save", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    WriteText(File("saved.json"), r.out);
    EditWithJq(R"((.settings[] | select(.name == "LNB voltage") | .raw) = 3
                 | (.settings[] | select(.name == "Frequency") | .raw) = 1750000)",
               File("saved.json"), File("edited.json"));

    r = Ctl(*sim, {"-q", "config", "apply", File("edited.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Frequency\t1150000\t1750000\nLNB voltage\t2\t3\n");
    EXPECT_EQ(Raw(*sim, "0x90", "3"), "1750000\n");
    EXPECT_EQ(Raw(*sim, "0x90", "10"), "3\n");
    // The shown texts jq left as they were are not what is compared.
    r = Ctl(*sim, {"-q", "config", "diff", File("edited.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

TEST_F(ConfigTest, DryRunSaysWhatWouldChangeAndWritesNothing) {
    const auto sim = Module("module");
    WriteText(File("one.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
        "settings": [{"category": 144, "setting": 11, "raw": 0}, {"category": 144, "setting": 14, "raw": 2}]})");

    const ProcessResult r = Ctl(*sim, {"-q", "config", "apply", "--dry-run", File("one.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Tuner mode\t3\t2\nLNB tone\t1\t0\n");
    EXPECT_TRUE(WritesIn(sim->Log()).empty()) << sim->Log();
    EXPECT_EQ(Raw(*sim, "0x90", "14"), "3\n");
}

TEST_F(ConfigTest, StoreRunsOnceAtTheEnd) {
    const auto sim = Module("module");
    WriteText(File("one.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
        "settings": [{"category": 144, "setting": 11, "raw": 0}, {"category": 144, "setting": 9, "raw": 0}]})");

    const ProcessResult r = Ctl(*sim, {"config", "apply", "--store", File("one.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Settings stored in FLASH memory"), std::string::npos) << r.err;
    EXPECT_EQ(WritesIn(sim->Log()), (std::vector<Setting>{{0x90, 9}, {0x90, 11}, {0x02, 4}}));
}

TEST_F(ConfigTest, RefusedWriteStopsWithWhatWasAppliedAndASecondRunFinishes) {
    // A dry run on a module like the one below counts the requests before
    // the first write, so that the fault can be put on the second write.
    WriteText(File("three.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
        "settings": [{"category": 144, "setting": 10, "raw": 3}, {"category": 144, "setting": 14, "raw": 1},
                     {"category": 144, "setting": 3, "raw": 1200000}]})");
    std::size_t readsBefore = 0;
    {
        const auto twin = Module("twin");
        ASSERT_EQ(Ctl(*twin, {"-q", "config", "apply", "--dry-run", File("three.json").string()}).exitCode, 0);
        readsBefore = twin->Requests().size();
    }
    const auto sim = Module("module", {"--fault", "error@" + std::to_string(readsBefore + 3)});

    ProcessResult r = Ctl(*sim, {"-q", "config", "apply", "--store", File("three.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Tuner mode\t3\t1\n");
    EXPECT_NE(r.err.find("writing \"Frequency\" (0x90, 3) failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(HVX_E_ERROR_REPLY)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("applied before it: Tuner mode\n"), std::string::npos) << r.err;
    // Nothing after the refused write, and no store.
    EXPECT_EQ(WritesIn(sim->Log()), (std::vector<Setting>{{0x90, 14}, {0x90, 3}}));

    r = Ctl(*sim, {"-q", "config", "apply", "--store", File("three.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Frequency\t1150000\t1200000\nLNB voltage\t2\t3\n");
    r = Ctl(*sim, {"-q", "config", "diff", File("three.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

TEST_F(ConfigTest, FailureOfTheLineIsStatusOneAndKeepsAnExistingFile) {
    const auto sim = Module("module", {"--fault", "no-reply@0x90:12"});
    WriteText(File("rack.json"), "the profile saved last week\n");

    ProcessResult r = Ctl(*sim, {"-q", "config", "save", File("rack.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("reading \"DVB-S2 ISI\" (0x90, 12) failed: "), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(File("rack.json")), "the profile saved last week\n");
    for (const auto& entry : std::filesystem::directory_iterator(Dir())) {
        EXPECT_EQ(entry.path().filename().string().rfind("rack.json.", 0), std::string::npos)
            << "a temporary file left: " << entry.path();
    }

    WriteText(File("good.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
        "settings": []})");
    r = Ctl(*sim, {"-q", "config", "diff", File("good.json").string()});
    EXPECT_EQ(r.exitCode, 1) << "1 is \"could not look\", never 0 or 3";
}

struct BadFile {
    const char* name;
    const char* content;
    const char* fault;          // what stderr says after the file's name
    bool reachesTheModule;      // only the module's type can tell
};

class RefusedProfileFileTest : public ConfigTest, public testing::WithParamInterface<BadFile> {};

TEST_P(RefusedProfileFileTest, IsRefusedWithStatusTwoAndNothingWritten) {
    const BadFile& c = GetParam();
    const auto sim = Module("module");
    WriteText(File("bad.json"), c.content);
    for (const Args& args : {Args{"config", "apply", File("bad.json").string()},
                             Args{"config", "apply", "--store", "--include-address", File("bad.json").string()},
                             Args{"config", "diff", File("bad.json").string()}}) {
        const ProcessResult r = Ctl(*sim, args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
        EXPECT_NE(r.err.find("hvx5170ctl: " + File("bad.json").string() + c.fault), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(WritesIn(sim->Log()).empty()) << sim->Log();
    if (!c.reachesTheModule) {
        EXPECT_TRUE(sim->Requests().empty()) << "nothing sent at all";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedProfileFileTest,
    testing::Values(
        BadFile{"NotJson", "{\"format\": \"hvx5170-settings\",", " is not JSON: ", false},
        BadFile{"AnotherFormat", R"({"format": "other", "version": 1})", " is not a settings profile", false},
        BadFile{"NewerVersion", R"({"format": "hvx5170-settings", "version": 2})",
                " is version 2 of the settings format; this program reads version 1", false},
        BadFile{"SettingTheFamilyLacks",
                R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
                    "settings": [{"category": 3, "setting": 99, "raw": 1}]})",
                ": setting entry 1 names a setting this module family does not have", false},
        BadFile{"ReadOnlySetting",
                R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
                    "settings": [{"category": 144, "setting": 14, "raw": 1},
                                 {"category": 2, "setting": 5, "raw": 0}]})",
                ": setting entry 2: setting (0x02, 5) \"Number of writes to flash memory\" is read-only", false},
        BadFile{"ValueTooWide",
                R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
                    "settings": [{"category": 144, "setting": 14, "raw": 1},
                                 {"category": 144, "setting": 15, "raw": 256}]})",
                ": setting entry 2: the value 256 is too wide for (0x90, 15) \"Tuner bandwidth\"", false},
        BadFile{"AnotherModuleFamily",
                R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5150},
                    "settings": [{"category": 144, "setting": 14, "raw": 1}]})",
                " was saved from a module of type 5150; this module's type is 5170 (--force takes it anyway)",
                true}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, ForceTakesAProfileOfAnotherFamily) {
    const auto sim = Module("module");
    WriteText(File("5150.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5150},
        "settings": [{"category": 144, "setting": 14, "raw": 1}]})");
    const ProcessResult r = Ctl(*sim, {"-q", "config", "apply", "--force", File("5150.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Tuner mode\t3\t1\n");
}

TEST_F(ConfigTest, WrongUseIsAUsageErrorBeforeAnythingIsSent) {
    const auto sim = Module("module");
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{"config"}, "config takes save, diff or apply\n"},
        {{"config", "load", "x.json"}, "config takes save, diff or apply, not \"load\""},
        {{"config", "diff"}, "config diff takes FILE"},
        {{"config", "save", "a.json", "b.json"}, "config save takes at most FILE"},
        {{"config", "save", "--store"}, "config save does not take --store"},
        {{"config", "diff", "x.json", "--dry-run"}, "config diff does not take --dry-run"},
        {{"config", "apply", "x.json", "--json"}, "config apply does not take --json"},
        {{"config", "diff", File("missing.json").string()}, "cannot read "},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Ctl(*sim, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(ConfigTest, ApplyNeedsANamedPort) {
    WriteText(File("one.json"), R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
        "settings": []})");
    const ProcessResult r = CtlWithoutPort({"config", "apply", File("one.json").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("needs its port named"), std::string::npos) << r.err;
}

}  // namespace
