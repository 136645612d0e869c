#include "tools/ctl/ctl_args.h"

#include <limits>

namespace {

std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// "--name=value" or "--name value"; advances i past what it takes.
bool TakeOptionValue(const std::vector<std::string>& argv, std::size_t& i, std::string_view name,
                     std::optional<std::string>& value, std::string& error) {
    const std::string& arg = argv[i];
    const std::string prefix = std::string(name) + "=";
    if (arg == name) {
        if (i + 1 >= argv.size()) {
            error = std::string(name) + " needs a value";
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (arg.rfind(prefix, 0) == 0) {
        value = arg.substr(prefix.size());
        return true;
    }
    return false;
}

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseDigits(text.substr(2), 16);
    }
    return ParseDigits(text, 10);
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& argv) {
    ParsedCommandLine parsed;
    CommandLine& line = parsed.line;
    std::size_t i = 1;
    for (; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (TakeOptionValue(argv, i, "--port", line.port, parsed.error)) {
            if (!parsed.error.empty()) {
                return parsed;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            parsed.error = "unknown option " + arg;
            return parsed;
        } else {
            break;
        }
    }
    if (i < argv.size()) {
        line.command = argv[i++];
    }
    for (; i < argv.size(); ++i) {
        if (argv[i] == "--help" || argv[i] == "-h") {
            line.help = true;
        } else {
            line.args.push_back(argv[i]);
        }
    }
    if (line.port && line.port->empty()) {
        parsed.error = "--port needs a port name";
    }
    return parsed;
}

ParsedMonitorOptions ParseMonitorOptions(const std::vector<std::string>& args) {
    ParsedMonitorOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string> interval;
        std::optional<std::string> count;
        if (args[i] == "--csv") {
            parsed.options.csv = true;
        } else if (TakeOptionValue(args, i, "--interval", interval, parsed.error)) {
            if (!parsed.error.empty()) {
                return parsed;
            }
            const auto value = ParseNumber(*interval);
            if (!value || *value > std::numeric_limits<std::uint32_t>::max()) {
                parsed.error = "--interval takes milliseconds, not \"" + *interval + "\"";
                return parsed;
            }
            parsed.options.intervalMs = static_cast<std::uint32_t>(*value);
        } else if (TakeOptionValue(args, i, "--count", count, parsed.error)) {
            if (!parsed.error.empty()) {
                return parsed;
            }
            const auto value = ParseNumber(*count);
            if (!value || *value == 0) {
                parsed.error = "--count takes a number of readings from 1, not \"" + *count + "\"";
                return parsed;
            }
            parsed.options.count = *value;
        } else {
            parsed.error = "monitor does not take \"" + args[i] + "\"";
            return parsed;
        }
    }
    return parsed;
}
