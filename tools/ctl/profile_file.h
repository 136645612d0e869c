// Reading the dialog program's settings without Qt: the files QSettings (native
// format, per-user scope) looks in, and a value of their INI text, unescaped as
// QSettings writes it: a value in quotes when it holds ';' ',' '=' or spaces at
// its ends, backslash escapes ("\\", "\"", "\t", "\x4e2d", "\101"), UTF-8 past
// ASCII, "@@" for a leading '@', the keys of the group "General" under
// [%General] and keys outside any group under [General].
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where QSettings looks for organisation/application, first match first:
// $XDG_CONFIG_HOME (else ~/.config) /ORG/APP.conf and /ORG.conf, then
// ORG/APP.conf and then ORG.conf under each of $XDG_CONFIG_DIRS (else /etc/xdg).
std::vector<std::filesystem::path> ProfileFiles(std::string_view organisation, std::string_view application);

// The value of "group/key" in the file's text as QSettings reads it as a text:
// empty for a list ("a, b"), for "@Invalid()" and for the other "@Type(...)"
// forms; none when the key is not there.
std::optional<std::wstring> ProfileValue(std::string_view fileText, std::wstring_view key);

// The value of the first of ProfileFiles that holds the key; none when none does.
std::optional<std::wstring> StoredProfileValue(std::string_view organisation, std::string_view application,
                                               std::wstring_view key);
