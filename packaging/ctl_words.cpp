// hvx5170ctl-words: writes the man page source (scdoc) and the bash completion
// of hvx5170ctl from the tool's own table of words, at build time, so that
// neither can drift from --help.
//   hvx5170ctl-words man VERSION                  > hvx5170ctl.1.scd
//   hvx5170ctl-words completion TEMPLATE           > hvx5170ctl
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/scdoc_text.h"
#include "panels/panel_table.h"
#include "protocol/false_warnings.h"
#include "tools/ctl/ctl_table.h"

namespace {

std::string Str(std::string_view text) { return std::string(text); }

// "*-p*, *--port* _PORT_"
std::string OptionTerm(const OptionSpec& option) {
    std::string term;
    if (option.shortName != 0) term += "*-" + std::string(1, option.shortName) + "*, ";
    term += "*--" + Escape(option.name) + "*";
    if (!option.valueName.empty()) term += " _" + Escape(option.valueName) + "_";
    return term;
}

HVX_FALSE_RESTRICT_BEGIN   // literals prepended to temporaries: see protocol/false_warnings.h

std::string CommandLine(const CommandSpec& command) {
    std::string line = "*" + Str(Program().name) + "* [_OPTION_...] *" + Escape(command.name) + "*";
    if (!command.synopsis.empty()) line += " " + Synopsis(command.synopsis);
    for (std::string_view name : command.options) {
        const OptionSpec* option = FindOption(name);
        line += " [*--" + Escape(name) + "*";
        if (option != nullptr && !option->valueName.empty())
            line += " _" + Escape(option->valueName) + "_";
        line += "]";
    }
    return line;
}

HVX_FALSE_WARNING_END

std::string ManPage(std::string_view version) {
    const ProgramWords& program = Program();
    const std::string name = Str(program.name);
    std::ostringstream out;
    out << name << "(1) \"hvx5170util " << version << "\" \"User Commands\"\n\n";
    out << "# NAME\n\n" << name << " - " << Escape(program.summary) << "\n\n";
    out << "# SYNOPSIS\n\n*" << name << "* [_OPTION_...] _COMMAND_ [_ARGUMENT_...]\n\n";
    out << "# DESCRIPTION\n\n"
        << Paragraphs(program.description) << Paragraphs(program.output) << Paragraphs(program.numbers);
    out << "# PORT\n\n" << Paragraphs(program.portRule);
    out << "# OPTIONS\n\n";
    for (const OptionSpec& option : GlobalOptions())
        out << OptionTerm(option) << "\n\t" << Sentence(option.description) << "\n\n";
    out << "# COMMANDS\n\n";
    for (const CommandSpec& command : Commands()) {
        out << "## " << Escape(command.name) << "\n\n" << CommandLine(command) << "\n\n";
        out << Paragraphs(command.description);
        for (std::string_view optionName : command.options) {
            if (const OptionSpec* option = FindOption(optionName))
                out << OptionTerm(*option) << "\n\t" << Sentence(option->description) << "\n\n";
        }
    }
    out << "# EXIT STATUS\n\n" << Paragraphs(program.exitStatus);
    out << "# ENVIRONMENT\n\n" << Paragraphs(program.environment);
    out << "# FILES\n\n" << Paragraphs(program.files);
    out << "# EXAMPLES\n\n```\n";
    for (const CommandSpec& command : Commands()) out << command.example << "\n";
    out << "```\n\n" << Paragraphs(program.examples);
    out << "# SEE ALSO\n\n*hvx5170util*(1), *hvx5170-sim*(1)\n";
    return out.str();
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// The word lists the completion template takes, as bash assignments; global,
// since bash-completion sources the file inside a function. Options that take
// a value are also listed as "OPTION:VALUE" ("--port:PORT").
std::string CompletionWords() {
    std::vector<std::string> globals, valueOptions;
    auto spellings = [&](const OptionSpec& option, std::vector<std::string>& into) {
        into.push_back("--" + Str(option.name));
        if (option.shortName != 0) into.push_back(std::string("-") + option.shortName);
        if (option.valueName.empty()) return;
        into.push_back("--" + Str(option.name) + "=");
        valueOptions.push_back("--" + Str(option.name) + ":" + Str(option.valueName));
        if (option.shortName != 0)
            valueOptions.push_back(std::string("-") + option.shortName + ":" + Str(option.valueName));
    };
    for (const OptionSpec& option : GlobalOptions()) spellings(option, globals);

    std::vector<std::string> panels;
    for (const PanelTable& panel : PanelTables()) panels.push_back(Str(panel.name));

    std::vector<std::string> commands;
    std::string synopses = "declare -gA _hvx5170ctl_synopsis=(";
    std::string ownOptions = "declare -gA _hvx5170ctl_command_options=(";
    for (const CommandSpec& command : Commands()) {
        commands.push_back(Str(command.name));
        synopses += " [" + Str(command.name) + "]='" + Str(command.synopsis) + "'";
        std::vector<std::string> own;
        for (std::string_view name : command.options) {
            if (const OptionSpec* option = FindOption(name)) spellings(*option, own);
        }
        ownOptions += " [" + Str(command.name) + "]='" + Joined(own) + "'";
    }
    return "_hvx5170ctl_commands='" + Joined(commands) + "'\n" +
           "_hvx5170ctl_global_options='" + Joined(globals) + "'\n" +
           synopses + " )\n" + ownOptions + " )\n" +
           "_hvx5170ctl_value_options='" + Joined(valueOptions) + "'\n" +
           "_hvx5170ctl_panels='" + Joined(panels) + "'\n";
}

int Usage() {
    std::fputs("usage: hvx5170ctl-words man VERSION | completion TEMPLATE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "man") {
        std::cout << ManPage(args[1]);
        return 0;
    }
    if (args.size() == 2 && args[0] == "completion") {
        std::ifstream in{std::string(args[1])};
        if (!in) {
            std::fprintf(stderr, "hvx5170ctl-words: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::string marker = "@WORDS@";
        std::string line;
        while (std::getline(in, line)) {
            std::cout << (line == marker ? CompletionWords() : line + "\n");
        }
        return 0;
    }
    return Usage();
}
