#include "tools/ctl/ctl_args.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <limits>

#include "tools/ctl/ctl_table.h"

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

// The parser sees option names only: every operand and option value is
// replaced by a stand-in that names its place in `texts`. The bytes given
// reach the command unchanged (a path need not be UTF-8), and a negative
// number ("-49.0") is an operand, not a row of short options.
class StandIns {
public:
    QString Add(const std::string& text) {
        m_texts.push_back(text);
        return QString(kMark) + QString::number(m_texts.size() - 1);
    }
    std::string Restore(const QString& given) const {
        if (given.startsWith(kMark)) {
            bool ok = false;
            const auto index = given.mid(1).toULongLong(&ok);
            if (ok && index < m_texts.size()) {
                return m_texts[index];
            }
        }
        return given.toStdString();
    }

private:
    static constexpr QChar kMark{0x1E};
    std::vector<std::string> m_texts;
};

const OptionSpec* FindShortOption(char name) {
    for (const auto* options : {&GlobalOptions(), &CommandOptions()}) {
        for (const OptionSpec& option : *options) {
            if (option.shortName == name) {
                return &option;
            }
        }
    }
    return nullptr;
}

bool IsOperand(const std::string& arg) {
    return arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.';
}

QStringList ParserArguments(const std::vector<std::string>& argv, StandIns& standIns) {
    QStringList list{QStringLiteral("hvx5170ctl")};
    bool operandsOnly = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (operandsOnly || IsOperand(arg)) {
            list << standIns.Add(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            list << QStringLiteral("--");
            continue;
        }
        // "--port=VALUE", "-pVALUE": the value on a stand-in of its own.
        const std::size_t equals = arg.find('=');
        if (arg[1] == '-' && equals != std::string::npos) {
            const OptionSpec* option = FindOption(std::string_view(arg).substr(2, equals - 2));
            if (option != nullptr && !option->valueName.empty()) {
                list << QString::fromStdString(arg.substr(0, equals)) << standIns.Add(arg.substr(equals + 1));
                continue;
            }
        }
        if (arg[1] != '-' && arg.size() > 2) {
            const OptionSpec* option = FindShortOption(arg[1]);
            if (option != nullptr && !option->valueName.empty()) {
                list << QString::fromStdString(arg.substr(0, 2)) << standIns.Add(arg.substr(2));
                continue;
            }
        }
        list << QString::fromStdString(arg);
    }
    return list;
}

QCommandLineOption ParserOption(const OptionSpec& word) {
    QStringList names;
    if (word.shortName != 0) {
        names << QString(QChar::fromLatin1(word.shortName));
    }
    names << QString::fromLatin1(word.name.data(), static_cast<qsizetype>(word.name.size()));
    QCommandLineOption option(names);
    if (!word.valueName.empty()) {
        option.setValueName(QString::fromLatin1(word.valueName.data(),
                                                static_cast<qsizetype>(word.valueName.size())));
    }
    return option;
}

std::string Dashed(const QString& name) {
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

std::string LongName(const QString& given) {
    if (given.size() == 1) {
        const OptionSpec* option = FindShortOption(given.at(0).toLatin1());
        return option != nullptr ? std::string(option->name) : given.toStdString();
    }
    return given.toStdString();
}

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
    StandIns standIns;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const auto* options : {&GlobalOptions(), &CommandOptions()}) {
        for (const OptionSpec& word : *options) {
            parser.addOption(ParserOption(word));
        }
    }
    if (!parser.parse(ParserArguments(argv, standIns))) {
        const QStringList unknown = parser.unknownOptionNames();
        parsed.error = unknown.isEmpty() ? parser.errorText().toStdString()
                                         : "unknown option " + Dashed(unknown.front());
        return parsed;
    }

    QStringList operands = parser.positionalArguments();
    if (!operands.isEmpty()) {
        line.command = standIns.Restore(operands.takeFirst());
    }
    for (const QString& operand : operands) {
        line.args.push_back(standIns.Restore(operand));
    }
    line.help = parser.isSet(QStringLiteral("help"));
    line.version = parser.isSet(QStringLiteral("version"));
    line.quiet = parser.isSet(QStringLiteral("quiet"));
    if (parser.isSet(QStringLiteral("port"))) {
        line.port = standIns.Restore(parser.value(QStringLiteral("port")));
        if (line.port->empty()) {
            parsed.error = "--port needs a port name";
            return parsed;
        }
    }

    const CommandSpec* command = FindCommand(line.command);
    for (const QString& given : parser.optionNames()) {
        const std::string name = LongName(given);
        if (IsGlobal(name) || line.options.count(name) != 0) {
            continue;
        }
        if (command == nullptr || !CommandTakes(*command, name)) {
            if (command != nullptr) {
                parsed.error = line.command + " does not take " + Dashed(given);
                parsed.errorCommand = line.command;
            } else if (!line.command.empty()) {
                parsed.error = "unknown command \"" + line.command + "\"";
            } else if (!line.help && !line.version) {
                parsed.error = Dashed(given) + " belongs after a command";
            }
            return parsed;
        }
        std::vector<std::string>& values = line.options[name];
        const OptionSpec* word = FindOption(name);
        if (word != nullptr && !word->valueName.empty()) {
            for (const QString& value : parser.values(QString::fromStdString(name))) {
                values.push_back(standIns.Restore(value));
            }
        } else {
            values.push_back({});
        }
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
