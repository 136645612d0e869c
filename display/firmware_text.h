// Texts of the firmware-upgrade panel: phase names, the progress line and the
// shortened path shown in the file field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "Init", "Uploading", "Programming", "Finished"; "Unkown" for any other phase.
const wchar_t* FirmwarePhaseName(std::uint32_t phase);

// "Firmware upgrade current phase: <name>, current progress: <progress>".
std::wstring FirmwareProgressText(std::uint32_t phase, std::int32_t progress);

// The file field holds 55 characters including the terminator.
inline constexpr std::size_t kFirmwarePathFieldChars = 54;

// Shortens a path to at most maxChars characters: a path that fits is kept;
// otherwise the file name is kept with as much of the start of the path as
// fits, joined by "..." ("/home/us.../image.hvx"); a file name that alone
// does not fit is cut with "..." at its end.
std::wstring CompactFirmwarePath(const std::wstring& path,
                                 std::size_t maxChars = kFirmwarePathFieldChars);

// A file-system path (UTF-8 bytes on Linux) as wide text for display; a byte
// that is no part of a valid UTF-8 sequence shows as U+FFFD. The path itself
// is never converted: the file is opened by its bytes.
std::wstring FirmwarePathText(const std::string& path);
