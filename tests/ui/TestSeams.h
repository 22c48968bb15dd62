#pragma once
// The seams of a test window (ui/shell/WindowSeams.h): short waits, and the seams of the window
// that holds a page, made for a page a test builds on its own.

#include "ui/shell/WindowSeams.h"

#include <QWidget>

namespace apptest {

// Short waits for a test window: notices, identify and discovery over in milliseconds.
inline tarvek::UiTimings shortTimings() {
    tarvek::UiTimings t;
    t.toastMsPerSecond = 5;
    t.blinkIntervalMs = 5;
    t.blinkAckWaitMs = 20;
    t.discovery = {50, 50, 10, 1};
    return t;
}

// The seams of the window that holds `page`; a page built on its own gets seams with short waits.
inline tarvek::WindowSeams& seamsOf(QWidget* page) {
    if (tarvek::WindowSeams* s = tarvek::WindowSeams::find(page))
        return *s;
    return *new tarvek::WindowSeams(page->window(), shortTimings());
}

} // namespace apptest
