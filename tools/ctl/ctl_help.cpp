#include "tools/ctl/ctl_help.h"

#include "protocol/false_warnings.h"
#include "tools/ctl/ctl_table.h"

namespace {

constexpr std::size_t kDescriptionColumn = 29;
constexpr std::size_t kLineWidth = 79;

std::string Str(std::string_view text) { return std::string(text); }

// The texts below prepend literals to temporaries: see false_warnings.h.
HVX_FALSE_RESTRICT_BEGIN

// "-p, --port PORT" / "    --csv"
std::string OptionTerm(const OptionSpec& option) {
    std::string term = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
    term += "--" + Str(option.name);
    if (!option.valueName.empty()) {
        term += " " + Str(option.valueName);
    }
    return term;
}

// "monitor [--interval MS] [--count N] [--csv]"
std::string CommandLineOf(const CommandSpec& command) {
    std::string line = Str(command.name);
    if (!command.synopsis.empty()) {
        line += " " + Str(command.synopsis);
    }
    for (std::string_view name : command.options) {
        const OptionSpec* option = FindOption(name);
        line += " [--" + Str(name);
        if (option != nullptr && !option->valueName.empty()) {
            line += " " + Str(option->valueName);
        }
        line += "]";
    }
    return line;
}

HVX_FALSE_WARNING_END

// A term and its text in two columns; the text wraps at word boundaries and
// starts on a line of its own when the term is too wide.
std::string TwoColumns(const std::string& term, std::string_view text) {
    std::string out = "  " + term;
    std::size_t column = out.size();
    if (column + 1 > kDescriptionColumn) {
        out += "\n";
        column = 0;
    }
    bool lineStarted = false;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (lineStarted && column + 1 + word.size() > kLineWidth) {
            out += "\n";
            column = 0;
            lineStarted = false;
        }
        if (!lineStarted) {
            out.append(kDescriptionColumn - column, ' ');
            column = kDescriptionColumn;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStarted = true;
    }
    return out + "\n";
}

HVX_FALSE_RESTRICT_BEGIN   // OptionTerm inlined here: see false_warnings.h

std::string OptionLines(const std::vector<OptionSpec>& options) {
    std::string out;
    for (const OptionSpec& option : options) {
        out += TwoColumns(OptionTerm(option), option.description);
    }
    return out;
}

HVX_FALSE_WARNING_END

}  // namespace

HVX_FALSE_RESTRICT_BEGIN   // literals prepended to temporaries: see false_warnings.h

std::string GeneralHelp() {
    const ProgramWords& p = Program();
    std::string out = "Usage: " + Str(p.name) + " [OPTIONS] COMMAND [ARGS]\n\n";
    out += Str(p.description) + "\n" + Str(p.portRule) + "\n" + Str(p.numbers) + "\n";
    out += "Options:\n" + OptionLines(GlobalOptions()) + "\n";
    out += "Commands:\n";
    for (const CommandSpec& command : Commands()) {
        out += TwoColumns(CommandLineOf(command), command.summary);
        out += std::string(kDescriptionColumn + 2, ' ') + Str(command.example) + "\n";
    }
    out += "\n" + Str(p.output) + "\nExit status:\n" + Str(p.exitStatus);
    out += "\nEnvironment:\n" + Str(p.environment) + "\nFiles:\n" + Str(p.files) + "\n";
    out += "\"" + Str(p.name) + " COMMAND --help\" describes a command in full; --version prints\n"
           "the version.\n\n";
    out += Str(p.examples);
    return out;
}

HVX_FALSE_WARNING_END

std::string CommandHelp(std::string_view name) {
    const CommandSpec* command = FindCommand(name);
    if (command == nullptr) {
        return {};
    }
    std::string out = "Usage: " + Str(Program().name) + " [OPTIONS] " + CommandLineOf(*command) +
                      "\n\n" + Str(command->description);
    std::vector<OptionSpec> own;
    for (std::string_view optionName : command->options) {
        if (const OptionSpec* option = FindOption(optionName)) {
            own.push_back(*option);
        }
    }
    if (!own.empty()) {
        out += "\nOptions:\n" + OptionLines(own);
    }
    out += "\nOptions of every command:\n" + OptionLines(GlobalOptions());
    return out;
}
