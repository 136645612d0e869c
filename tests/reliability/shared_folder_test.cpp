// hvx5170-sim in a folder others share: its state file and its line's link
// never write through, replace or delete anything it did not make, a state
// file it cannot use is refused with the line at fault, and a flash it cannot
// store says why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

const std::string kVictimText = "someone else's notes\n";

TEST(SimStateFileTest, NeverWritesThroughALinkPlantedBesideIt) {
    ScratchDir dir;
    // The state in a folder of its own, so that what the store leaves there shows.
    const fs::path folder = dir.Path() / "flash";
    fs::create_directory(folder);
    const fs::path state = folder / "flash.state";
    const fs::path victim = dir.Path() / "victim.txt";
    std::ofstream(victim) << kVictimText;
    // Where the simulator used to write its next state before renaming it.
    fs::create_symlink(victim, folder / "flash.state.new");
    {
        SimProgram sim(dir.Path(), {"--state", state.string()});
        Hvx5170UtilAppCore app;
        OpenWhenPresent(app, sim.PortName());
        ASSERT_EQ(HvxSetSetting(0x90, 3, 1150900), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK) << sim.Errors();
    }
    EXPECT_EQ(FileBytes(victim), kVictimText);
    EXPECT_TRUE(fs::is_symlink(folder / "flash.state.new"));
    EXPECT_FALSE(fs::is_symlink(state));
    EXPECT_NE(FileBytes(state).find("0x90 3 1150900"), std::string::npos) << FileBytes(state);
    // No temporary file is left beside the state.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"flash.state", "flash.state.new"}));
}

TEST(SimStateFileTest, AFlashThatCannotBeStoredSaysWhy) {
    ScratchDir dir;
    const fs::path state = dir.Path() / "gone" / "flash.state";
    SimProgram sim(dir.Path(), {"--state", state.string()});
    Hvx5170UtilAppCore app;
    OpenWhenPresent(app, sim.PortName());
    EXPECT_EQ(HvxSetSetting(0x02, 4, 1), HVX_E_ERROR_REPLY);
    app.CloseComPort();
    sim.Stop();
    const std::string errors = sim.Errors();
    EXPECT_NE(errors.find("cannot store the settings"), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
}

struct BadState {
    const char* name;
    const char* content;
    const char* where;   // the line at fault
};

void PrintTo(const BadState& row, std::ostream* out) { *out << row.name; }

const BadState kBadStates[] = {
    {"LastLineCutShort", "hvx5170-sim state 1\nflash-writes 3\n0x90 3 11509", ":3:"},
    {"CategoryWiderThan32Bits", "hvx5170-sim state 1\n0x100000090 3 1150900\n", ":2:"},
    {"GarbageAfterTheValue", "hvx5170-sim state 1\n0x90 3 1150900\n0x90 10 0 and more\n", ":3:"},
    {"GarbageInTheCategory", "hvx5170-sim state 1\n0x90z 3 1150900\n", ":2:"},
    {"GarbageAfterTheCount", "hvx5170-sim state 1\nflash-writes 3x\n", ":2:"},
    {"NegativeSetting", "hvx5170-sim state 1\n0x90 -3 1150900\n", ":2:"},
};

class SimBadStateTest : public ::testing::TestWithParam<BadState> {};

TEST_P(SimBadStateTest, IsRefusedWithTheLineAtFault) {
    ScratchDir dir;
    const fs::path state = dir.Path() / "flash.state";
    std::ofstream(state, std::ios::binary) << GetParam().content;
    const ProcessResult sim = RunSimulator({"--steady", "--state", state.string()});
    EXPECT_NE(sim.exitCode, 0);
    EXPECT_NE(sim.err.find(state.string() + GetParam().where), std::string::npos) << sim.err;
    EXPECT_EQ(FileBytes(state), GetParam().content) << "a refused file is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Files, SimBadStateTest, ::testing::ValuesIn(kBadStates),
                         [](const ::testing::TestParamInfo<BadState>& info) { return info.param.name; });

struct Occupied {
    const char* name;
    void (*occupy)(const fs::path& link, const fs::path& victim);
};

void PrintTo(const Occupied& row, std::ostream* out) { *out << row.name; }

const Occupied kOccupied[] = {
    {"RegularFile", [](const fs::path& link, const fs::path&) { std::ofstream(link) << kVictimText; }},
    {"LinkToAFile", [](const fs::path& link, const fs::path& victim) { fs::create_symlink(victim, link); }},
    {"Directory", [](const fs::path& link, const fs::path&) { fs::create_directory(link); }},
};

class SimLinkTest : public ::testing::TestWithParam<Occupied> {};

TEST_P(SimLinkTest, ReplacesNothingItDidNotMake) {
    ScratchDir dir;
    const fs::path link = dir.Path() / "line";
    const fs::path victim = dir.Path() / "victim.txt";
    std::ofstream(victim) << kVictimText;
    GetParam().occupy(link, victim);
    const auto before = fs::symlink_status(link).type();

    const ProcessResult sim = RunSimulator({"--steady", "--link", link.string()});
    EXPECT_NE(sim.exitCode, 0);
    EXPECT_NE(sim.err.find("refusing to replace " + link.string()), std::string::npos) << sim.err;
    EXPECT_EQ(fs::symlink_status(link).type(), before);
    EXPECT_EQ(FileBytes(victim), kVictimText);
    if (before == fs::file_type::regular) {
        EXPECT_EQ(FileBytes(link), kVictimText);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SimLinkTest, ::testing::ValuesIn(kOccupied),
                         [](const ::testing::TestParamInfo<Occupied>& info) { return info.param.name; });

TEST(SimLinkTest, TakesOverALinkALostSimulatorLeftAndRemovesItAtTheEnd) {
    ScratchDir dir;
    const fs::path link = dir.Path() / "line";
    fs::create_symlink("/dev/pts/999999", link);   // a line that is gone
    {
        SimProgram sim(dir.Path(), {});
        EXPECT_TRUE(fs::read_symlink(link).string().starts_with("/dev/pts/"));
        EXPECT_NE(fs::read_symlink(link), fs::path("/dev/pts/999999"));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SimLinkTest, LeavesALinkSomeoneElseMadeMeanwhileAtTheEnd) {
    ScratchDir dir;
    const fs::path link = dir.Path() / "line";
    const fs::path victim = dir.Path() / "victim.txt";
    std::ofstream(victim) << kVictimText;
    {
        SimProgram sim(dir.Path(), {});
        fs::remove(link);
        fs::create_symlink(victim, link);
    }
    EXPECT_EQ(fs::read_symlink(link), victim);
    EXPECT_EQ(FileBytes(victim), kVictimText);
}

}  // namespace
