#include "tools/ctl/ctl_json.h"

#include <QJsonDocument>

#include <cstdio>
#include <limits>

#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_text.h"

namespace {

void PrintDocument(const QJsonDocument& document) {
    const QByteArray text = document.toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    FlushResults();
}

}  // namespace

void PrintJson(const QJsonObject& object) { PrintDocument(QJsonDocument(object)); }
void PrintJson(const QJsonArray& array) { PrintDocument(QJsonDocument(array)); }

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text));
}

QJsonValue TextOrNull(const std::wstring& text) { return TextOrNull(ToUtf8(text)); }

QJsonValue UnsignedNumber(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
        return QJsonValue(static_cast<qint64>(value));
    }
    return QJsonValue(static_cast<double>(value));
}
