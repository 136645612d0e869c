// Writes a file whole or not at all: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the target. A
// failure at any step removes the temporary file and leaves an existing
// target as it was.
#pragma once

#include <string>
#include <string_view>

// Empty on success; else what failed, with the system's reason:
// "cannot create /etc/x.json.XXXXXX: Permission denied".
std::string WriteWholeFile(const std::string& path, std::string_view bytes);
