#include "tests/support/firmware_image.h"

#include <fstream>
#include <iterator>

std::string ImageBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

std::string WriteImage(const std::filesystem::path& path, std::size_t size) {
    std::string bytes = ImageBytes(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
