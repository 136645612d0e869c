#include "tools/ctl/ctl_text.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

std::string ToUtf8(std::wstring_view text) {
    // wchar_t is UTF-32 here; a value that names no character becomes U+FFFD.
    const QString wide = QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder(wide);
    return bytes.toStdString();
}

std::optional<std::wstring> FromUtf8(std::string_view bytes) {
    // Strict: overlong forms, surrogates and values past Unicode are errors.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text.toStdWString();
}
