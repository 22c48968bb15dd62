#pragma once
// What a test may change in one window, held by one object the window owns: the answers to the
// next dialogs and file dialogs shown over it, and the waits of its screens. The program never
// changes them, so a window runs with the defaults below; each window has its own, so two windows
// (or two tests) share nothing.
//
// MyApp makes its seams before its pages, from the timings it is given, and hands them out with
// MyApp::seams(). Pages, dialogs and widgets find them with WindowSeams::find(widget), which walks
// up the parents (a dialog's parent leads to its window). A widget outside such a window, for
// instance a page a test builds on its own, uses the defaults and answers nothing queued unless the
// test gives it seams of its own (`new WindowSeams(page)`).
//
//   window.seams().dialogs.setNextAnswer(QDialog::Accepted);
//   window.seams().files.setNextPath(path);
//   window.seams().timings.rescanPauseMs = 10;

#include "discovery/DeviceCommands.h"
#include "discovery/Discovery.h"
#include "discovery/FactoryResetProcedure.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"

#include <QObject>

class QWidget;

namespace tarvek {

// The named waits of the window's screens.
struct UiTimings {
    int blinkIntervalMs = 300;             // "Identify": the bulb changes this often
    int blinkAckWaitMs = defaultAckWaitMs; // "Identify": how long the command listens for an answer
    DiscoveryTimings discovery{};          // every scan and lookup of the device selection
    int firstScanLatestMs = 1000;          // the first scan waits for the screen to be drawn, at most this
    int restartWaitMs = 90000;             // after a firmware update, how long the coupler is awaited
    int rescanPauseMs = 1000;              // and the pause between two scans meanwhile
    FactoryResetProcedure::Timings factoryReset{}; // every factory reset progress dialog
    int toastMsPerSecond = 1000;                   // the length of one second of a notice
};

class WindowSeams : public QObject {
    Q_OBJECT
public:
    explicit WindowSeams(QObject* parent = nullptr, UiTimings timings = {});

    // The seams of the window that `w` belongs to (walks up the parents), or null.
    static WindowSeams* find(const QWidget* w);
    // The timings of w's window; the defaults when it has no seams.
    static UiTimings timingsFor(const QWidget* w);

    UiTimings timings;
    DialogHooks dialogs;   // answers to the next dialogs shown with showModal
    FileDialogHooks files; // paths the next file dialogs return at once
};

} // namespace tarvek
