#include "display/firmware_text.h"

#include "display/temp_string.h"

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

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::wstring FirmwarePathText(const std::string& path)
{
    std::wstring text;
    text.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        const auto lead = static_cast<unsigned char>(path[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;   // smallest code point that needs this length
        if (lead < 0x80) {
            length = 1; code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2; code = lead & 0x1F; least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3; code = lead & 0x0F; least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4; code = lead & 0x07; least = 0x10000;
        }
        bool valid = length != 0 && i + length <= path.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(path[i + k]);
            valid = IsContinuation(byte);
            code = (code << 6) | (byte & 0x3F);
        }
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            text.push_back(static_cast<wchar_t>(code));
            i += length;
        } else {
            text.push_back(kReplacement);
            ++i;
        }
    }
    return text;
}
