#include "tests/support/scratch_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

ScratchDir::ScratchDir(const std::string& purpose) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("hvx-" + purpose + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory " + pattern + ": " + std::strerror(errno));
    }
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
