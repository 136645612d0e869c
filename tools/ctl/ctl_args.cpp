#include "tools/ctl/ctl_args.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>

#include "tools/ctl/ctl_table.h"

namespace {

std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base) {
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string Dashed(const OptionSpec& option) { return "--" + std::string(option.name); }

bool CommandTakes(const CommandSpec& command, std::string_view option) {
    for (std::string_view name : command.options) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

bool IsGlobal(std::string_view name) {
    for (const OptionSpec& option : GlobalOptions()) {
        if (option.name == name) {
            return true;
        }
    }
    return false;
}

std::string NeedsValue(const std::string& option) {
    return option == "--port" || option == "-p" ? "--port needs a port name" : option + " needs a value";
}

// What CLI11 collects for one option of the table: each value given, or how
// often a flag was given.
struct Given {
    const OptionSpec* word = nullptr;   // its row of the option table
    std::vector<std::string> values;
    std::int64_t count = 0;
};

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseDigits(text.substr(2), 16);
    }
    return ParseDigits(text, 10);
}

bool Invocation::Has(std::string_view option) const { return options.find(option) != options.end(); }

std::optional<std::string> Invocation::Value(std::string_view option) const {
    const auto it = options.find(option);
    if (it == options.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second.back();
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& argv) {
    ParsedCommandLine parsed;
    Invocation& line = parsed.invocation;

    // One parser for the whole line, with every option of the table: options
    // may stand anywhere, before or after the command, and which command takes
    // which is checked below. The command and its operands are the positional
    // words. CLI11 takes a word that is a negative number ("-1", "-49.0") as
    // an operand, keeps the bytes given (a path need not be UTF-8), and reads
    // "--port=VALUE", "-pVALUE", "-qp VALUE" and "--" as getopt does.
    CLI::App parser;
    parser.set_help_flag();   // --help is ours, from the table
    parser.allow_extras(true);   // unknown options are named below
    std::vector<Given> given;
    for (const auto* options : {&GlobalOptions(), &CommandOptions()}) {
        for (const OptionSpec& option : *options) {
            given.push_back({&option, {}, 0});
        }
    }
    for (Given& option : given) {
        std::string names = Dashed(*option.word);
        if (option.word->shortName != 0) {
            names = std::string("-") + option.word->shortName + "," + names;
        }
        if (option.word->valueName.empty()) {
            parser.add_flag(names, option.count)->disable_flag_override();
        } else {
            parser.add_option(names, option.values)
                ->expected(1)
                ->allow_extra_args(false)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }
    std::vector<std::string> words;
    parser.add_option("words", words);

    std::vector<const char*> arguments;
    bool operandsOnly = false;
    for (const std::string& arg : argv) {
        // "--port=" would have CLI11 take the next word as the value.
        if (!operandsOnly && arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=') {
            parsed.error = NeedsValue(arg.substr(0, arg.size() - 1));
            return parsed;
        }
        operandsOnly = operandsOnly || arg == "--";
        arguments.push_back(arg.c_str());
    }
    try {
        parser.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::ArgumentMismatch& error) {
        // "--count: 1 required TEXT missing", "csv was given a disallowed flag override"
        const std::string what = error.what();
        parsed.error = what.find(" required ") != std::string::npos
                           ? NeedsValue(what.substr(0, what.find(':')))
                           : "--" + what.substr(0, what.find(' ')) + " takes no value";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.error = error.what();
        return parsed;
    }
    for (const std::string& extra : parser.remaining()) {
        if (extra != "--" && extra.size() > 1 && extra[0] == '-') {
            parsed.error = "unknown option " + extra.substr(0, extra.find('='));
            return parsed;
        }
    }

    if (!words.empty()) {
        line.command = words.front();
        line.args.assign(words.begin() + 1, words.end());
    }
    const CommandSpec* command = FindCommand(line.command);
    for (const Given& option : given) {
        const std::string name(option.word->name);
        if (option.count == 0 && option.values.empty()) {
            continue;
        }
        if (name == "help") {
            line.help = true;
        } else if (name == "version") {
            line.version = true;
        } else if (name == "quiet") {
            line.quiet = true;
        } else if (name == "port") {
            line.port = option.values.back();
            if (line.port->empty()) {
                parsed.error = "--port needs a port name";
                return parsed;
            }
        }
        if (IsGlobal(name)) {
            continue;
        }
        if (command == nullptr || !CommandTakes(*command, name)) {
            if (command != nullptr) {
                parsed.error = line.command + " does not take " + Dashed(*option.word);
                parsed.errorCommand = line.command;
            } else if (!line.command.empty()) {
                parsed.error = "unknown command \"" + line.command + "\"";
            } else if (!line.help && !line.version) {
                parsed.error = Dashed(*option.word) + " belongs after a command";
            }
            return parsed;
        }
        line.options[name] = option.word->valueName.empty()
                                 ? std::vector<std::string>(static_cast<std::size_t>(option.count))
                                 : option.values;
    }
    return parsed;
}

ParsedMonitorOptions ParseMonitorOptions(const Invocation& invocation) {
    ParsedMonitorOptions parsed;
    if (!invocation.args.empty()) {
        parsed.error = "monitor does not take \"" + invocation.args.front() + "\"";
        return parsed;
    }
    parsed.options.csv = invocation.Has("csv");
    parsed.options.live = invocation.Has("live");
    if (parsed.options.csv && parsed.options.live) {
        parsed.error = "--live and --csv do not go together";
        return parsed;
    }
    if (const auto interval = invocation.Value("interval")) {
        const auto value = ParseNumber(*interval);
        if (!value || *value > std::numeric_limits<std::uint32_t>::max()) {
            parsed.error = "--interval takes milliseconds, not \"" + *interval + "\"";
            return parsed;
        }
        parsed.options.intervalMs = static_cast<std::uint32_t>(*value);
    }
    if (const auto count = invocation.Value("count")) {
        const auto value = ParseNumber(*count);
        if (!value || *value == 0) {
            parsed.error = "--count takes a number of readings from 1, not \"" + *count + "\"";
            return parsed;
        }
        parsed.options.count = *value;
    }
    return parsed;
}
