#pragma once

#include <QString>
#include <string>
#include <string_view>

// The device and the session keep their texts in Latin-1: names, captions,
// messages. The one conversion each way for the window.
inline QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}
