#include "app/version_text.h"

#include <cstdio>

std::wstring VersionTextFromRecord(const VersionRecord* record)
{
    if (record == nullptr || record->translations.empty())
        return L"?";
    const VersionTranslation& first = record->translations.front();
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%08lx\\FileVersion",
                  static_cast<unsigned long>((static_cast<unsigned long>(first.language) << 16)
                                             | first.codePage));
    const auto found = record->strings.find(query);
    return found == record->strings.end() ? std::wstring() : found->second;
}

static std::wstring Widen(const char* ascii)
{
    std::wstring text;
    for (; *ascii != '\0'; ++ascii)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
    return text;
}

const VersionRecord& ProgramVersionRecord()
{
    static const VersionRecord record{
        {{0x0409, 0x04B0}},
        {{"\\StringFileInfo\\040904b0\\FileVersion", Widen(HVX_VERSION_TEXT)}},
    };
    return record;
}
