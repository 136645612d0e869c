// A fresh directory under the temporary area for one test or benchmark run,
// removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    // The name starts "hvx-<purpose>-" so that a left-over one is recognised.
    explicit ScratchDir(const std::string& purpose = "test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
