// Names in the port box that are no serial line are refused without being
// opened; a line behind a path with spaces opens, also typed one character
// at a time; a port in use by another program cannot be opened, and says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "panels/panel_flows.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kCannotOpen = L"Can't open COM port";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct NotALine {
    const char* name;
    std::string path;   // "DIR/" is replaced by the test's directory
};

void PrintTo(const NotALine& row, std::ostream* out) { *out << row.name; }

const NotALine kNotLines[] = {
    {"MissingDevice", "/dev/ttyHVXMISSING0"},
    {"MissingUnderDev", "ttyHVXMISSING1"},
    {"DigitOfMissingCom", "7"},
    {"ControllingTerminal", "/dev/tty"},
    {"NullDevice", "/dev/null"},
    {"RegularFile", "DIR/file.txt"},
    {"Directory", "DIR/"},
    {"MissingWithSpaces", "DIR/no such port"},
};

class PortNameTest : public ::testing::TestWithParam<NotALine> {};

TEST_P(PortNameTest, IsRefusedAndLeftAlone) {
    ScratchDir dir;
    std::string path = GetParam().path;
    if (path.rfind("DIR/", 0) == 0) path = (dir.Path() / path.substr(4)).string();
    const std::string content = "keep me\n";
    { std::ofstream(dir.Path() / "file.txt") << content; }
    struct stat before {};
    ASSERT_EQ(stat((dir.Path() / "file.txt").c_str(), &before), 0);

    Hvx5170UtilAppCore app;
    LineView view;
    view.portBox = Wide(path);
    OpenSelectedPort(app, view, false);
    EXPECT_EQ(view.statusTexts.front(), kCannotOpen);
    EXPECT_EQ(app.m_operatingMode, MODE_PORT_FAILED);
    EXPECT_EQ(app.m_line, nullptr);
    EXPECT_NE(app.m_openErrno, 0);
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(view.storedPortNames, std::vector<std::wstring>{view.portBox});

    std::ifstream in(dir.Path() / "file.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    struct stat after {};
    ASSERT_EQ(stat((dir.Path() / "file.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNameTest, ::testing::ValuesIn(kNotLines),
                         [](const ::testing::TestParamInfo<NotALine>& info) { return info.param.name; });

TEST(PortTypingTest, PathWithSpacesTypedOneCharacterAtATimeOpensAtTheEnd) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    const fs::path spaced = dir.Path() / "my adapters" / "line one";
    fs::create_directories(spaced.parent_path());
    fs::create_symlink(sim.Link(), spaced);

    Hvx5170UtilAppCore app;
    LineView view;
    const std::wstring full = Wide(spaced.string());
    std::vector<std::wstring> typed;
    for (std::size_t n = 1; n <= full.size(); ++n) {
        typed.push_back(full.substr(0, n));
        view.portBox = typed.back();
        view.statusTexts.clear();
        OpenSelectedPort(app, view, false);
        if (n < full.size()) {
            EXPECT_EQ(view.statusTexts.front(), kCannotOpen) << typed.back().size();
        }
    }
    EXPECT_EQ(view.storedPortNames, typed);
    EXPECT_EQ(view.statusTexts.front(), L"COM port opened successfully!");
    EXPECT_EQ(view.texts[1001], L"OK");
    EXPECT_TRUE(view.errors.empty());
    // Nothing reached the module before the whole name was there.
    EXPECT_EQ(sim.Requests().front().substr(0, 8), ".600105r");
}

TEST(SharedPortTest, SecondOpenerIsTurnedAwayAndTheFirstKeepsWorking) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    Hvx5170UtilAppCore holder;
    OpenWhenPresent(holder, sim.PortName());

    // A second program: hvx5170ctl.
    const ProcessResult ctl = RunCtl({"--port", sim.Link(), "get", "0x01", "5"}, dir.Path());
    EXPECT_EQ(ctl.exitCode, 1);
    EXPECT_NE(ctl.err.find("Can't open COM port"), std::string::npos) << ctl.err;
    EXPECT_NE(ctl.err.find(std::strerror(EWOULDBLOCK)), std::string::npos) << ctl.err;

    // A second instance of the dialog's flow.
    Hvx5170UtilAppCore second;
    LineView view;
    view.portBox = sim.PortName();
    OpenSelectedPort(second, view, false);
    EXPECT_EQ(view.statusTexts.front(), kCannotOpen);
    EXPECT_EQ(second.m_openErrno, EWOULDBLOCK);

    // The second opener's attempts sent nothing and took nothing from the first.
    EXPECT_TRUE(sim.Requests().empty());
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
}

}  // namespace
