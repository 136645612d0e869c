// The program's version text, as the title and the About box show it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A version record as the program carries it: a list of (language, code page)
// translations and, per translation, its string table.
struct VersionTranslation {
    std::uint16_t language;
    std::uint16_t codePage;
};

struct VersionRecord {
    std::vector<VersionTranslation> translations;
    // Keyed by the query path, e.g. "\\StringFileInfo\\040904b0\\FileVersion".
    std::map<std::string, std::wstring> strings;
};

// "?" without a record or without a translation; the first translation's
// FileVersion; the empty text when that translation has none.
std::wstring VersionTextFromRecord(const VersionRecord* record);

// The record this build carries: language 0x0409, code page 0x04B0, and the
// version CMake was given.
const VersionRecord& ProgramVersionRecord();
