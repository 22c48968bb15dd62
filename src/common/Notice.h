#pragma once
// A short notice for the user (a toast on screen, a line on a terminal): text, colour, seconds.

#include <QString>

#include <functional>

namespace tarvek {

enum class NoticeColor { red, green, lightGreen, orange };

struct Notice {
    QString text;
    NoticeColor color = NoticeColor::green;
    int seconds = 2;

    bool operator==(const Notice&) const = default;
};

using NoticeSink = std::function<void(const Notice&)>;

inline QString colorName(NoticeColor c) {
    switch (c) {
    case NoticeColor::red:
        return QStringLiteral("red");
    case NoticeColor::green:
        return QStringLiteral("green");
    case NoticeColor::lightGreen:
        return QStringLiteral("lightGreen");
    case NoticeColor::orange:
        return QStringLiteral("orange");
    }
    return QString();
}

} // namespace tarvek
