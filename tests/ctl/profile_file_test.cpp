// The dialog program's settings file read without Qt, held against QSettings
// reading the same file: what the dialog stored is what the tool opens.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "resources/profile_key.h"
#include "tests/support/scratch_dir.h"
#include "tools/ctl/profile_file.h"

namespace {

const std::wstring kKey = L"Hvx5170Util/ComPort";

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What QSettings reads from the text: none when it has no such key.
std::optional<std::wstring> QtValue(const std::filesystem::path& file) {
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    const QString key = QString::fromLatin1(kStoredPortKey);
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key).toString().toStdWString();
}

// Names a user may choose or type in the dialog's port box, stored by the
// dialog's own QSettings and read back by the tool.
TEST(ProfileFile, NamesStoredByQSettingsReadBackUnchanged) {
    ScratchDir dir("profile");
    const char* const names[] = {
        "/dev/ttyUSB0",
        "",
        "/tmp/port with spaces",
        " leading and trailing ",
        "a:b/c\\d\"e,f;g=h",
        "tcp://[::1]:2001",
        "rfc2217://host.example:3001",
        "@at the start",
        "@@two",
        "@ByteArray(x)",
        "@Invalid()",
        "a,b",
        "\"quoted\"",
        "tab\there",
        "new\nline",
        "/dev/serial/by-id/usb-\xC3\x9C" "ber_\xE4\xB8\xAD\xE6\x96\x87_\xF0\x9F\x98\x80-if00",
        "\\x41 not an escape",
        "%41%U0041 percent",
        ";comment-like",
        "[section-like]",
        "#hash",
        "ends with backslash\\",
        "\x7f" "del",
    };
    int n = 0;
    for (const char* name : names) {
        const std::filesystem::path file = dir.Path() / ("case" + std::to_string(n++) + ".conf");
        {
            QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
            settings.setValue(QString::fromLatin1(kStoredPortKey), QString::fromUtf8(name));
        }
        const std::optional<std::wstring> ours = ProfileValue(FileText(file), kKey);
        ASSERT_TRUE(ours.has_value()) << name << "\n" << FileText(file);
        EXPECT_EQ(*ours, QString::fromUtf8(name).toStdWString()) << name << "\n" << FileText(file);
    }
}

// Files written by hand or by other versions, read as QSettings reads them.
TEST(ProfileFile, HandWrittenFilesReadAsQSettingsReadsThem) {
    ScratchDir dir("profile");
    const char* const texts[] = {
        "",
        "[Hvx5170Util]\n",
        "[Hvx5170Util]\nComPort=/dev/ttyS0\n",
        "[Hvx5170Util]\r\nComPort=/dev/ttyS0\r\n",
        "\xEF\xBB\xBF[Hvx5170Util]\nComPort=/dev/ttyS0",
        "[Other]\nComPort=/dev/ttyS1\n",
        "ComPort=/dev/ttyS1\n",
        "[General]\nHvx5170Util\\ComPort=/dev/ttyS2\n",
        "[general]\nHvx5170Util%5CComPort=/dev/ttyS2\n",
        "[ Hvx5170Util ]\n  ComPort  =   spaced   \n",
        "[Hvx5170Util]\nComPort=first\nComPort=second\n",
        "[Hvx5170Util]\nComPort=one\n[Other]\nx=1\n[Hvx5170Util]\nComPort=two\n",
        "[Hvx5170Util]\nComPort=a ; comment\n",
        "; note\n[Hvx5170Util]\n;ComPort=hidden\nComPort=shown\n",
        "[Hvx5170Util]\nComPort=\"a;b=c\"\n",
        "[Hvx5170Util]\nComPort=\"multi\nline\"\n",
        "[Hvx5170Util]\nComPort=con\\\ntinued\n",
        "[Hvx5170Util]\nComPort=\\x4e2d\\x6587 and \\xd83d\\xde00\n",
        "[Hvx5170Util]\nComPort=\\101\\102\\0\n",
        "[Hvx5170Util]\nComPort=\\q\\a\\t\\'\\?\n",
        "[Hvx5170Util]\nComPort=a, b\n",
        "[Hvx5170Util]\nComPort=\"a, b\"\n",
        "[Hvx5170Util]\nComPort=x \\x\n",
        "[Hvx5170Util]\nComPort=x \\\n",
        "[Hvx5170Util]\nComPort=@String(/dev/ttyS3)\n",
        "[Hvx5170Util]\nComPort=@ByteArray(/dev/ttyS4)\n",
        "[Hvx5170Util]\nComPort=@Rect(1 2 3 4)\n",
        "[Hvx5170Util]\nComPort=@Variant(\\0\\0\\0\\x7f)\n",
        "[Hvx5170Util]\nComPort=@@\n",
        "[Hvx5170Util]\nComPort=@\n",
        "[Hvx5170Util]\nComPort\n",
        "[Hvx5170Util]\nComPort=\n",
        "[Hvx5170Util\nComPort=no closing bracket\n",
        "[Hvx5170%55til]\nCom%50ort=escaped key\n",
        "[%General]\nComPort=not here\n",
    };
    int n = 0;
    for (const char* text : texts) {
        const std::filesystem::path file = dir.Path() / ("hand" + std::to_string(n++) + ".conf");
        std::ofstream(file, std::ios::binary) << text;
        EXPECT_EQ(ProfileValue(text, kKey), QtValue(file)) << text;
    }
}

// A byte that is no UTF-8 (a file edited in Latin-1) shows as U+FFFD, where
// QSettings drops a sequence cut short at the end of the value.
TEST(ProfileFile, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
    EXPECT_EQ(ProfileValue("[Hvx5170Util]\nComPort=caf\xE9\n", kKey), L"caf\uFFFD");
    EXPECT_EQ(ProfileValue("[Hvx5170Util]\nComPort=caf\xE9-x\n", kKey), L"caf\uFFFD-x");
}

}  // namespace
