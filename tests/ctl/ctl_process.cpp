#include "tests/ctl/ctl_process.h"

#include <sstream>

std::vector<std::string> CtlCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{CtlPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Environment CtlEnvironment(const std::filesystem::path& configHome) {
    // HVX5170_PORT of the caller's environment must not pick the port.
    return {{"XDG_CONFIG_HOME", configHome.string()},
            {"HVX5170CTL_TEST_REBOOT_WAIT_MS", "400"},
            {"HVX5170_PORT", ""}};
}

ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const Environment& extra) {
    Environment environment = CtlEnvironment(configHome);
    for (const auto& [name, value] : extra) {
        environment[name] = value;
    }
    return RunToEnd(CtlCommand(args), environment);
}

std::vector<LoggedFrame> Simulator::Frames(char direction) const {
    std::vector<LoggedFrame> frames;
    for (LoggedFrame& frame : m_sim.Log().Frames()) {
        if (frame.direction == direction && !frame.text.empty()) {
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

std::vector<std::string> Simulator::Requests() const {
    std::vector<std::string> requests;
    for (const LoggedFrame& frame : m_sim.Log().Frames()) {
        if (frame.IsRequest()) {
            requests.push_back(frame.line);
        }
    }
    return requests;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}
