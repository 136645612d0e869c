// The --json text against QJsonDocument's compact form, which scripts have
// read since the tool's first version: numbers, strings and key order byte
// for byte.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tools/ctl/json_text.h"

namespace {

std::string QtText(double value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

std::string OurText(double value) { return JsonText(Json::array({value})); }

TEST(JsonText, DoublesAreWrittenAsQtWritesThem) {
    const double cases[] = {
        0.0, -0.0, 3.0, -35.2, 0.1, 100.5, 5.821e-11, 9.765625e-4, 27.5, 1e6, 4294966944.0,
        1e15, 1e16, 9007199254740992.0, 9007199254740994.0, -9007199254740994.0,
        18446744073709551615.0, 9223372036854775808.0, 1e20, 1e21, 1.2345678e19, 3e53, 1e300,
        0.001, 0.0012, 0.0001, 0.00012, 0.0001234, 5e-4, 1e-5, 1.2345e-5, 1.5e-300,
        1234567890123456.5, 123456.789, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : cases) {
        EXPECT_EQ(OurText(value), QtText(value)) << value;
    }
}

// Values spread over every exponent and every number of digits: where the
// decimal and the exponent forms trade places.
TEST(JsonText, DoublesOfEveryMagnitudeAreWrittenAsQtWritesThem) {
    std::mt19937_64 random(5170);
    const double mantissas[] = {1.0, 1.5, 1.25, 1.2345678, 1.2345678901234567};
    for (int exponent = -320; exponent <= 308; ++exponent) {
        for (const double mantissa : mantissas) {
            const double value = mantissa * std::pow(10.0, exponent);
            ASSERT_EQ(OurText(value), QtText(value)) << value;
            ASSERT_EQ(OurText(-value), QtText(-value)) << -value;
        }
        // Any bits with this binary exponent range.
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t bits = random();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            if (std::isfinite(value)) {
                ASSERT_EQ(OurText(value), QtText(value)) << value;
            }
        }
    }
}

TEST(JsonText, IntegersStringsAndKeysAreWrittenAsQtWritesThem) {
    const std::string text = "\x01\x1f\x7f\"\\/\b\f\n\r\t \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const Json ours = Json::object({
        {"b", 1},
        {"a", Json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                           -1, 0, 4294966944LL})},
        {"B", text},
        {"_", nullptr},
        {"aa", Json::object()},
        {"a b", Json::array()},
        {"t", true},
        {"f", false},
        {"\xC3\xA9", "key past ASCII"},
    });
    const QJsonObject qt{
        {"b", 1},
        {"a", QJsonArray{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), -1, 0,
                         4294966944LL}},
        {"B", QString::fromUtf8(text)},
        {"_", QJsonValue::Null},
        {"aa", QJsonObject()},
        {"a b", QJsonArray()},
        {"t", true},
        {"f", false},
        {QString::fromUtf8("\xC3\xA9"), "key past ASCII"},
    };
    EXPECT_EQ(JsonText(ours), QJsonDocument(qt).toJson(QJsonDocument::Compact).toStdString());
}

// Bytes that are not UTF-8 (a file name) still give a document.
TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(JsonText(Json::array({"caf\xE9"})), "[\"caf\xEF\xBF\xBD\"]");
}

}  // namespace
