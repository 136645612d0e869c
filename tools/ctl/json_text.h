// The text of the tool's JSON documents, compact, byte for byte as scripts
// have always read it: object keys in sorted order, no spaces, strings as
// UTF-8 with only '"', '\\' and control characters escaped, a double that
// holds an integer of at most 2^53 written as that integer, and any other
// double in its shortest exact form, decimal ("0.00012", "18446744073709552000")
// or with an exponent of at least two digits ("1e-05", "1e+16"), whichever is
// shorter (decimal on a tie); NaN and the infinities as null.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// nlohmann::json keeps an object's keys sorted.
using Json = nlohmann::json;

std::string JsonText(const Json& document);
