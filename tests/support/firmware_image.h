// Firmware files for the upgrade tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Writes a firmware image of size bytes and returns them. The bytes follow a
// pattern that shifts as it goes and takes every byte value in each 256, so
// that a part sent twice, out of place or with a byte escaped wrongly shows.
std::string WriteImage(const std::filesystem::path& path, std::size_t size);
// The same bytes, for a test that hands them to the upgrade without a file.
std::string ImageBytes(std::size_t size);

// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);
