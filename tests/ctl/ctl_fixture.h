// A test's own directory and profile, and the tool run against a simulator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/support/firmware_image.h"

class CtlTest : public ::testing::Test {
protected:
    std::filesystem::path ConfigHome() const { return m_dir.Path() / "config"; }
    const std::filesystem::path& Dir() const { return m_dir.Path(); }

    // hvx5170ctl --port <the simulator's link> args...
    ProcessResult Ctl(const Simulator& sim, const std::vector<std::string>& args,
                      const Environment& extra = {}) const {
        std::vector<std::string> all{"--port", sim.Link()};
        all.insert(all.end(), args.begin(), args.end());
        return RunCtl(all, ConfigHome(), extra);
    }
    ProcessResult CtlWithoutPort(const std::vector<std::string>& args) const {
        return RunCtl(args, ConfigHome());
    }

private:
    ScratchDir m_dir{"ctl"};
};
