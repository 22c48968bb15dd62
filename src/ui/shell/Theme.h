#pragma once
// The configurator's colours, shared by every screen so the program looks like one tool.

#include "common/Notice.h"
#include "coupler/TarvekStatus.h"

#include <QColor>
#include <QString>

namespace tarvek::theme {

// Primary blue (the seed colour of the light scheme) and its tints.
inline QColor primary() {
    return QColor(0x1f, 0x5f, 0xbf);
}
inline QColor primaryDark() {
    return QColor(0x15, 0x45, 0x8c);
}
inline QColor primaryLight() {
    return QColor(0xe3, 0xee, 0xfb);
}
inline QColor surface() {
    return QColor(0xf4, 0xf6, 0xf9);
}
inline QColor border() {
    return QColor(0xc9, 0xd1, 0xdb);
}
inline QColor textMuted() {
    return QColor(0x70, 0x78, 0x84);
}
inline QColor inactive() {
    return QColor(0x9e, 0x9e, 0x9e);
}

// Notice and status colours.
inline QColor red() {
    return QColor(0xd3, 0x2f, 0x2f);
}
inline QColor green() {
    return QColor(0x2e, 0x7d, 0x32);
}
inline QColor lightGreen() {
    return QColor(0x7c, 0xb3, 0x42);
}
inline QColor orange() {
    return QColor(0xef, 0x8a, 0x00);
}
inline QColor purple() {
    return QColor(0x7b, 0x1f, 0xa2);
}
inline QColor grey() {
    return QColor(0x9e, 0x9e, 0x9e);
}

inline QColor noticeColor(NoticeColor c) {
    switch (c) {
    case NoticeColor::red:
        return red();
    case NoticeColor::green:
        return green();
    case NoticeColor::lightGreen:
        return lightGreen();
    case NoticeColor::orange:
        return orange();
    }
    return grey();
}

// "#rrggbb" for style sheets.
inline QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The buttons of the program's dialogs: a filled one for the main answer, text ones for the others.
inline QString dialogButtonStyle(const QColor& color, bool filled) {
    if (filled)
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                              " padding: 9px 18px; font-size: 15px; font-weight: 600; }"
                              "QPushButton:hover { background: %2; }"
                              "QPushButton:disabled { background: #b0bec5; }")
            .arg(css(color), css(color.darker(115)));
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: none; border-radius: 6px;"
               " padding: 9px 16px; font-size: 15px; font-weight: 600; }"
               "QPushButton:hover { background: #eef2f7; }"
               "QPushButton:disabled { color: #9e9e9e; }")
        .arg(css(color));
}

// Rules for the whole program (set on the application): open drop-down lists draw their current
// item in the primary colour with white text, and every other item dark on white. The lists are
// plain item lists (not menu-style pop-ups), so that these rules are what draws them.
inline QString applicationStyleSheet() {
    return QStringLiteral("QComboBox { combobox-popup: 0; }"
                          "QComboBox QAbstractItemView { background: white; color: #1d2630;"
                          " border: 1px solid %1; outline: 0; selection-background-color: %2;"
                          " selection-color: white; }"
                          "QComboBox QAbstractItemView::item { color: #1d2630; background: white;"
                          " min-height: 24px; padding: 2px 8px; }"
                          "QComboBox QAbstractItemView::item:selected,"
                          " QComboBox QAbstractItemView::item:hover { color: white; background: %2; }")
        .arg(css(border()), css(primary()));
}

} // namespace tarvek::theme
