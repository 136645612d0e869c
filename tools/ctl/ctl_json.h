// JSON output through QtCore: one document per line on stdout.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>
#include <string>

// The document, compact, and a newline; stdout is flushed.
void PrintJson(const QJsonObject& object);
void PrintJson(const QJsonArray& array);

// A text, or null where it is empty (nothing known, nothing shown).
QJsonValue TextOrNull(const std::string& text);
QJsonValue TextOrNull(const std::wstring& text);
// An unsigned value as a JSON number: exact up to 2^63 (values past it, which
// no integer of JSON's usual readers holds either, as the nearest double).
QJsonValue UnsignedNumber(std::uint64_t value);
