#include "display/firmware_text.h"

#include "display/temp_string.h"
#include "display/utf8_text.h"

const wchar_t* FirmwarePhaseName(std::uint32_t phase)
{
    switch (phase) {
    case 0: return L"Init";
    case 1: return L"Uploading";
    case 2: return L"Programming";
    case 3: return L"Finished";
    default: return L"Unkown";
    }
}

std::wstring FirmwareProgressText(std::uint32_t phase, std::int32_t progress)
{
    return TempString(L"Firmware upgrade current phase: %ls, current progress: %d",
                      FirmwarePhaseName(phase), static_cast<int>(progress))
        .str();
}

std::wstring CompactFirmwarePath(const std::wstring& path, std::size_t maxChars)
{
    static constexpr std::wstring_view kEllipsis = L"...";
    if (path.size() <= maxChars) {
        return path;
    }
    if (maxChars < kEllipsis.size()) {
        return std::wstring(kEllipsis.substr(0, maxChars));
    }
    const std::size_t slash = path.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The separator stays with the name, so the name reads as a whole component.
    const std::wstring tail = slash == std::wstring::npos ? name : L"/" + name;
    if (tail.size() + kEllipsis.size() <= maxChars) {
        const std::size_t head = maxChars - kEllipsis.size() - tail.size();
        return path.substr(0, head) + std::wstring(kEllipsis) + tail;
    }
    return name.substr(0, maxChars - kEllipsis.size()) + std::wstring(kEllipsis);
}

std::wstring FirmwarePathText(const std::string& path)
{
    return FromUtf8OrReplaced(path);
}
