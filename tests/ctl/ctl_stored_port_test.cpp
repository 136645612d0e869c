// The port the dialog program stored, written by its own QSettings, is the one
// hvx5170ctl opens: awkward names, where the file is looked for, and what
// happens without one.
#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>

#include "resources/profile_key.h"
#include "tests/ctl/ctl_fixture.h"

namespace {

// As the dialog stores the port chosen, into the file under configHome.
void DialogStores(const std::filesystem::path& configHome, const std::string& port) {
    const std::filesystem::path file =
        configHome / kProfileOrganisation / (std::string(kProfileApplication) + ".conf");
    QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
    settings.setValue(QString::fromLatin1(kStoredPortKey), QString::fromUtf8(port));
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

// Each name is a link to the simulator's line: the module answers only when
// the tool opened exactly the name stored.
TEST_F(CtlTest, AwkwardStoredNamesOpenTheirPort) {
    Simulator sim(Dir());
    const char* const names[] = {
        "with spaces ",
        "colon:slash\\back\"quote",
        "comma,semicolon;equals=",
        "@leading-at",
        "\xC3\x9C" "ber-\xE4\xB8\xAD\xE6\x96\x87-\xF0\x9F\x98\x80",
        "percent%41-%U0041",
    };
    for (const char* name : names) {
        const std::filesystem::path link = Dir() / "ports" / name;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(sim.Link(), link);
        DialogStores(ConfigHome(), link.string());
        const ProcessResult r = CtlWithoutPort({"get", "1", "5"});
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
        EXPECT_EQ(r.out, "5170\n") << name;
    }
}

// A short name is opened under /dev/ as typed in the dialog.
TEST_F(CtlTest, StoredShortNameIsOpenedUnderDev) {
    DialogStores(ConfigHome(), "@no such port");
    const ProcessResult r = CtlWithoutPort({"get", "1", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("/dev/@no such port: No such file"), std::string::npos) << r.err;
}

// Where the settings are looked for: $XDG_CONFIG_HOME, else ~/.config; the
// system's folders after the user's.
TEST_F(CtlTest, StoredPortIsFoundWhereTheDialogKeepsIt) {
    Simulator sim(Dir());
    const std::filesystem::path home = Dir() / "home";
    const std::filesystem::path system = Dir() / "xdg";
    struct Case {
        const char* name;
        std::filesystem::path storedUnder;
        Environment environment;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", Dir() / "config-a", {{"XDG_CONFIG_HOME", (Dir() / "config-a").string()}}},
        {"empty XDG_CONFIG_HOME means ~/.config", home / ".config",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", home.string()}}},
        {"a system folder", system, {{"XDG_CONFIG_HOME", (Dir() / "empty").string()},
                                     {"XDG_CONFIG_DIRS", (Dir() / "none").string() + ":" + system.string()}}},
    };
    for (const Case& c : cases) {
        DialogStores(c.storedUnder, sim.Link());
        const ProcessResult r = RunCtl({"get", "1", "5"}, ConfigHome(), c.environment);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "5170\n") << c.name;
        std::filesystem::remove_all(c.storedUnder);
    }
}

// Without a stored port (no file, an empty file, an empty value) a command that
// changes the module names the ways to give one and sends nothing.
TEST_F(CtlTest, NoStoredPortLeavesTheToolWithoutOne) {
    const std::filesystem::path file = ConfigHome() / kProfileOrganisation / (std::string(kProfileApplication) + ".conf");
    struct Case {
        const char* name;
        const char* text;   // nullptr: no file
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"empty value", "[Hvx5170Util]\nComPort=\n"},
        {"other group", "[Other]\nComPort=/dev/ttyS0\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(ConfigHome());
        if (c.text != nullptr) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << c.text;
        }
        const ProcessResult r = CtlWithoutPort({"set", "0x90", "10", "1"});
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("HVX5170_PORT"), std::string::npos) << c.name << "\n" << r.err;
    }
}

}  // namespace
