// Help texts as scdoc, the man pages' source: shared by the generators that
// write each program's page from its own table of words.
#pragma once

#include <string>
#include <string_view>

// scdoc marks bold with * and underline with _, and takes \ as its escape.
std::string Escape(std::string_view text);
// Placeholders in capitals ("CAT", "PANEL...") underlined, the rest as is.
std::string Synopsis(std::string_view text);
// Plain text laid out for a terminal (paragraphs, indented literal lines,
// "TERM  text" lists) in its scdoc form, each block followed by a blank line.
std::string Paragraphs(std::string_view text);
// A one-line description as a sentence: capital first, full stop last.
std::string Sentence(std::string_view text);
