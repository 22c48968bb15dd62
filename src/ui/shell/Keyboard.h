#pragma once
// The window driven from the keyboard: a visible focus ring, Enter on buttons, and the window's
// shortcuts.
//
// The focus ring is one frame (2 px, the primary colour) drawn over the window around whatever
// has the keyboard focus (button, card, field, side-menu entry), above every widget's own style
// sheet and never taking a click. Enter (Return or the keypad's) on a focused button presses it,
// as Space does. Both work in every window of the program, dialogs included. A dialog that had the
// keyboard gives it back to the window under it when it closes.

#include <QKeySequence>
#include <QString>

class QWidget;

namespace tarvek {

class MyApp;

// Sets up the ring and Enter for the whole application (once; later calls do nothing).
void installKeyboardSupport();

// The window's shortcuts: Ctrl+O open a station file (or import one while connected), Ctrl+S
// export, F5 scan again, Esc leaves the page shown (dialogs close on Esc themselves), Ctrl+Q quit.
void installWindowShortcuts(MyApp* window);

// The shortcut of a side-menu entry or screen action ("openFile", "export", "scan", "back",
// "quit"), and "Label (Ctrl+O)" for tooltips.
QKeySequence shortcutFor(const QString& action);
QString withShortcut(const QString& label, const QString& action);

// The widget the ring surrounds now (null when none shows; tests).
QWidget* focusRingTarget();
QWidget* focusRing();

} // namespace tarvek
