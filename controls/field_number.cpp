#include <QString>
#include <cstdint>
#include <limits>

#include "controls/qx_edit.h"

namespace {

// The field's text is read through a buffer of 100 characters: longer text is cut.
constexpr qsizetype kMaxReadChars = 99;

bool IsCSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// "0x" at the very start, then an unsigned hexadecimal number read as a scanf
// "%X" conversion reads it (white space, a sign, a second 0x prefix allowed).
// A value beyond 32 bits is returned as such (it stops growing once past
// them), so that a writer refuses it rather than sending its low bits.
bool ParseHex(const QString& text, std::int64_t& value)
{
    if (!text.startsWith(u"0x"))
        return false;
    qsizetype i = 2;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    const qsizetype firstDigit = i;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    for (int d; i < text.size() && (d = HexDigit(text[i])) >= 0; ++i)
        magnitude = magnitude > kMax ? magnitude : magnitude * 16 + static_cast<unsigned>(d);
    if (i == firstDigit)
        return false;
    if (magnitude > kMax)
        value = static_cast<std::int64_t>(magnitude);
    else
        value = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(magnitude)) : magnitude;
    return true;
}

QString WithoutSeparator(const QString& text, const QString& separator)
{
    if (separator.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (QStringView(text).sliced(i).startsWith(separator)) {
            i += separator.size();
        } else {
            out.append(text[i]);
            ++i;
        }
    }
    return out;
}

// Base-10 conversion as the C library's: white space, one sign, digits up to
// the first other character; no digits give 0, overflow the nearest limit.
std::int64_t ParseDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::uint64_t kPositiveLimit = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? kPositiveLimit + 1 : kPositiveLimit;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const unsigned digit = text[i].unicode() - u'0';
        if (overflow || magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace

std::int64_t ParseFieldNumber(const QString& fullText, const QString& thousandsSeparator)
{
    const QString text = fullText.left(kMaxReadChars);
    if (std::int64_t hex = 0; ParseHex(text, hex))
        return hex;
    return ParseDecimal(WithoutSeparator(text, thousandsSeparator));
}
