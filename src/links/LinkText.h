#pragma once

#include <QString>
#include <string_view>

// The session's fixed texts are Latin-1 string views.
inline QString LinkText(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
