#include "packaging/scdoc_text.h"

#include <vector>

#include "protocol/false_warnings.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

std::size_t Indent(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

}  // namespace

std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '*' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

HVX_FALSE_RESTRICT_BEGIN   // literals prepended to temporaries: see protocol/false_warnings.h

std::string Synopsis(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] >= 'A' && text[i] <= 'Z') {
            std::size_t end = i;
            while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_'))
                ++end;
            out += "_" + Escape(text.substr(i, end - i)) + "_";
            i = end;
        } else {
            out += Escape(text.substr(i, 1));
            ++i;
        }
    }
    return out;
}

HVX_FALSE_WARNING_END

HVX_FALSE_RESTRICT_BEGIN   // literals prepended to temporaries: see protocol/false_warnings.h

// The help texts are plain text laid out for a terminal: paragraphs, lines
// indented by two or more for examples (kept as they are), and "TERM  text"
// lists whose continuation lines are indented to the text. Each becomes its
// scdoc form: paragraphs are joined into one line (scdoc fills them, and no
// line then starts with a roff control character).
std::string Paragraphs(std::string_view text) {
    enum class Block { None, Paragraph, Literal, Term };
    Block block = Block::None;
    std::size_t termColumn = 0;
    std::string out;
    // Ends the open block and leaves a blank line after it.
    auto close = [&] {
        if (block == Block::Literal) out += "```\n\n";
        if (block == Block::Paragraph || block == Block::Term) out += "\n\n";
        block = Block::None;
    };
    for (std::string_view line : Lines(text)) {
        const std::size_t indent = Indent(line);
        if (indent == line.size()) {
            close();
            continue;
        }
        if (block == Block::Term && indent == termColumn) {
            out += " " + Escape(line.substr(indent));
            continue;
        }
        if (indent >= 2) {
            if (block != Block::Literal) {
                close();
                out += "```\n";
                block = Block::Literal;
            }
            std::string literal;
            for (char c : line.substr(2)) {
                if (c == '\\') literal += '\\';
                literal += c;
            }
            out += literal + "\n";
            continue;
        }
        const std::size_t gap = line.find("  ");
        if (indent == 0 && gap != std::string_view::npos && line.find(' ') == gap) {
            close();
            termColumn = line.find_first_not_of(' ', gap);
            out += "*" + Escape(line.substr(0, gap)) + "*\n\t" + Escape(line.substr(termColumn));
            block = Block::Term;
            continue;
        }
        if (block == Block::Paragraph) {
            out += " " + Escape(line);
        } else {
            close();
            // A paragraph starting "-" would be taken for a list entry.
            out += (line[0] == '-' ? "\\" : "") + Escape(line);
            block = Block::Paragraph;
        }
    }
    close();
    return out;
}

HVX_FALSE_WARNING_END

std::string Sentence(std::string_view text) {
    std::string out = Escape(text);
    if (!out.empty()) {
        if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
        if (out.back() != '.') out += '.';
    }
    return out;
}

