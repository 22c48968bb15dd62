/*
 * Updates several couplers with one firmware file and shows a row of progress for each. The path
 * is selectFile(), start() with its confirmation, startUpdates(), then run(), which hands the
 * targets to fleet::runFleet() and turns its reports into rows. The flags m_selecting,
 * m_confirming, m_running and m_finished keep these steps from overlapping, and a finished run
 * can't be repeated in the same dialog. The coroutines hold the dialog through a QPointer and
 * check it after each wait, because it may be deleted meanwhile.
 */
#include "ui/firmware/FleetFirmwareDialog.h"

#include "fleet/FleetRunner.h"
#include "ui/firmware/FirmwareConfirm.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Language.h"
#include "ui/shell/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvek {

namespace {
// Label and alias are separated by two spaces; without an alias the label stands alone, with no
// trailing gap.
QString deviceText(const fleet::Target& t) {
    return t.alias.isEmpty() ? t.label() : QStringLiteral("%1  %2").arg(t.label(), t.alias);
}
} // namespace

FleetFirmwareDialog::FleetFirmwareDialog(std::vector<fleet::Target> targets, QWidget* parent)
    : QDialog(parent), m_targets(std::move(targets)) {
    setObjectName(QStringLiteral("fleetFirmwareDialog"));
    setWindowTitle(tr("Update Firmware on Selected"));
    setStyleSheet(QStringLiteral(
        "QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(26, 22, 26, 16);
    col->setSpacing(12);
    auto* title = new QLabel(tr("Update Firmware on %n Device(s)", nullptr, int(m_targets.size())), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 700;"));
    col->addWidget(title);

    auto* fileRow = new QHBoxLayout;
    m_select = new QPushButton(tr("Select File"), this);
    m_select->setObjectName(QStringLiteral("selectFileButton"));
    connect(m_select, &QPushButton::clicked, this, &FleetFirmwareDialog::selectFile);
    fileRow->addWidget(m_select);
    m_fileLabel = new QLabel(tr("No file selected"), this);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileRow->addWidget(m_fileLabel, 1);
    col->addLayout(fileRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* grid = new QGridLayout(rows);
    grid->setHorizontalSpacing(12);
    // Row i, m_bars[i] and m_status[i] all belong to m_targets[i]. setRow() depends on that common
    // index, so the list must not be reordered after this.
    for (int i = 0; i < int(m_targets.size()); ++i) {
        auto* name = new QLabel(deviceText(m_targets[size_t(i)]), rows);
        auto* bar = new QProgressBar(rows);
        bar->setObjectName(QStringLiteral("deviceProgress_%1").arg(i));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setMinimumWidth(200);
        auto* status = new QLabel(tr("Waiting"), rows);
        status->setObjectName(QStringLiteral("deviceStatus_%1").arg(i));
        status->setMinimumWidth(320);
        grid->addWidget(name, i, 0);
        grid->addWidget(bar, i, 1);
        grid->addWidget(status, i, 2);
        m_bars.push_back(bar);
        m_status.push_back(status);
    }
    // The empty row after the last device takes up spare height, so a short list stays together at
    // the top.
    grid->setRowStretch(int(m_targets.size()), 1);
    scroll->setWidget(rows);
    // Height grows with the list up to a limit: 5 devices give 40 + 34 * 5 = 210, while 12 would
    // give 448 and are held at 420, with the rest reached by scrolling.
    scroll->setMinimumSize(760, std::min(420, 40 + 34 * int(m_targets.size())));
    col->addWidget(scroll, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    col->addWidget(m_summary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    connect(m_close, &QPushButton::clicked, this, &FleetFirmwareDialog::reject);
    m_start = new QPushButton(tr("Update"), this);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setEnabled(false);
    m_start->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
            " padding: 9px 18px; font-weight: 600; } QPushButton:disabled { background: #b8c4d4; }")
            .arg(theme::css(theme::primary())));
    connect(m_start, &QPushButton::clicked, this, &FleetFirmwareDialog::start);
    buttons->addWidget(m_close);
    buttons->addWidget(m_start);
    col->addLayout(buttons);
}

FleetFirmwareDialog::~FleetFirmwareDialog() = default;

void FleetFirmwareDialog::selectFile() {
    if (m_running || m_finished || m_selecting)
        return;
    // Set before the coroutine is called, because a QCoro task runs at once up to its first real
    // wait. If the answer came immediately, setting the flag afterwards would leave it on and
    // block later selections.
    m_selecting = true;
    m_selectTask.emplace(runSelectFile(QPointer<FleetFirmwareDialog>(this)));
}

// Everything after the wait goes through self. The flag is released even when the user cancels, so
// the button works again.
QCoro::Task<void> FleetFirmwareDialog::runSelectFile(QPointer<FleetFirmwareDialog> self) {
    QCoro::Task<QString> asking =
        FileDialogs::openFileName(self, tr("Select firmware file"), QString(), tr("Firmware (*.bin)"));
    const QString path = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_selecting = false;
    QString notice;
    QColor color = theme::red();
    // The file question has already been answered, so the first callback merely passes on the
    // path, with an empty one becoming nullopt for "nothing chosen". The second stores the notice
    // in locals, which are shown once the call returns.
    selectFirmwareFile(
        self->m_selection,
        [path]() -> std::optional<QString> {
            if (path.isEmpty())
                return std::nullopt;
            return path;
        },
        [&notice, &color](const Notice& n) {
            notice = n.text;
            color = n.color == NoticeColor::red ? theme::red() : theme::primary();
        });
    if (!notice.isEmpty()) {
        self->m_fileLabel->setText(notice);
        self->m_fileLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
    }
    // Enabled from the resulting selection rather than from this one answer, and kept off for an
    // empty target list.
    self->m_start->setEnabled(self->m_selection.fileSelected && !self->m_targets.empty());
}

// Repeats the conditions behind the button's enabled state and also covers an open confirmation,
// so a second call can't open another one.
void FleetFirmwareDialog::start() {
    if (m_running || m_finished || m_confirming || !m_selection.fileSelected)
        return;
    m_confirming = true;
    m_confirmTask.emplace(runConfirm(QPointer<FleetFirmwareDialog>(this)));
}

// Called directly from start(), so self is valid up to the first wait and is used unchecked until
// then.
QCoro::Task<void> FleetFirmwareDialog::runConfirm(QPointer<FleetFirmwareDialog> self) {
    const QString next =
        self->m_selection.fileVersion ? self->m_selection.fileVersion->toString() : tr("Unknown");
    auto* dialog = new QDialog(self);
    QVBoxLayout* v = startFirmwareConfirm(dialog, QStringLiteral("confirmFleetFirmwareDialog"));
    const int count = int(self->m_targets.size());
    // A single coupler has a string of its own; for more, Qt picks the plural form from count and
    // fills in %n, and arg() then inserts the version.
    auto* question =
        new QLabel(count == 1 ? tr("Update the firmware of 1 coupler to %1?").arg(next)
                              : tr("Update the firmware of %n couplers to %1?", nullptr, count).arg(next),
                   dialog);
    question->setObjectName(QStringLiteral("confirmQuestion"));
    v->addWidget(question);
    // One row per coupler: where it is, its name, the version it runs now and the one it gets.
    auto* list = new QWidget(dialog);
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    for (int i = 0; i < count; ++i) {
        const fleet::Target& t = self->m_targets[size_t(i)];
        auto* row = new QLabel(deviceText(t), list);
        auto* versions = new QLabel(
            QStringLiteral("%1 \u2192 %2").arg(t.version.isEmpty() ? tr("version unknown") : t.version, next),
            list);
        versions->setObjectName(QStringLiteral("confirmVersions_%1").arg(i));
        grid->addWidget(row, i, 0);
        grid->addWidget(versions, i, 1);
    }
    // Up to 8 couplers are listed directly, which lets the dialog fit them; from 9 on the list
    // scrolls, so the buttons stay within reach.
    if (count > 8) {
        auto* scroll = new QScrollArea(dialog);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        scroll->setMinimumHeight(240);
        v->addWidget(scroll, 1);
    } else {
        v->addWidget(list);
    }
    addFirmwareConfirmButtons(dialog, v);
    // The dialog goes with its parent when the screen closes while it is open.
    QPointer<QDialog> stillThere(dialog);
    QCoro::Task<int> shown = showModal(dialog);
    const int answer = co_await std::move(shown);
    delete stillThere.data();
    if (!self)
        co_return;
    // Released for either answer, so that after Cancel the user can press Update again.
    self->m_confirming = false;
    if (answer == QDialog::Accepted)
        self->startUpdates();
}

void FleetFirmwareDialog::startUpdates() {
    if (m_running || m_finished || !m_selection.fileSelected)
        return;
    // Set before run() is called: the coroutine starts at once, and its end must be able to clear
    // the flag after this, not before. Close is disabled too, as leaving is refused during a run.
    m_running = true;
    m_start->setEnabled(false);
    m_select->setEnabled(false);
    m_close->setEnabled(false);
    m_summary->setText(tr("Updating..."));
    fleet::RunOptions options;
    options.jobs = jobs;
    // The targets are passed as a copy, so the run keeps its own list and m_targets stays intact.
    m_run.emplace(run(QPointer<FleetFirmwareDialog>(this), m_targets,
                      fleet::firmwareProcedure(m_selection.firmwareBytes, limits), options));
}

// QDialog sends both Escape and the window's close button through reject(), so refusing here holds
// the dialog open for the length of the run.
void FleetFirmwareDialog::reject() {
    if (m_running)
        return;
    QDialog::reject();
}

// An index outside the rows is ignored. Without a percentage the bar keeps its position, so a
// failed device still shows how far it got; a value such as 130 is held at 100. The style is set
// on each call, which also clears an earlier red.
void FleetFirmwareDialog::setRow(int index, const QString& status, std::optional<int> percent, bool failed) {
    if (index < 0 || index >= int(m_status.size()))
        return;
    m_status[size_t(index)]->setText(status);
    m_status[size_t(index)]->setStyleSheet(failed ? QStringLiteral("color: %1;").arg(theme::css(theme::red()))
                                                  : QString());
    if (percent)
        m_bars[size_t(index)]->setValue(std::clamp(*percent, 0, 100));
}

// The observers capture their own QPointer, so a report that arrives after the dialog has gone is
// dropped. Results and summary are written only once runFleet() has returned all of them.
QCoro::Task<void> FleetFirmwareDialog::run(QPointer<FleetFirmwareDialog> self,
                                           std::vector<fleet::Target> targets,
                                           fleet::DeviceProcedure procedure, fleet::RunOptions options) {
    fleet::RunObserver observer;
    observer.changed = [self](int index, const fleet::DeviceResult& r) {
        if (!self)
            return;
        switch (r.state) {
        case fleet::DeviceState::running:
            self->setRow(index, tr("Connecting..."), 0);
            break;
        case fleet::DeviceState::succeeded:
            // "v1.0.0 -> v1.2.0: <last status>": the versions say enough in a row.
            self->setRow(index,
                         tr("Updated %1 (%2 s)")
                             .arg(r.message.section(QStringLiteral(": "), 0, 0))
                             .arg(shownNumber(r.seconds, 'f', 1)),
                         100);
            break;
        case fleet::DeviceState::failed:
            self->setRow(index, tr("Failed: %1").arg(r.message), std::nullopt, true);
            break;
        default:
            break;
        }
    };
    observer.progress = [self](int index, const QString& status) {
        if (!self)
            return;
        // Splits a leading percentage from the text: for "42% Sending" the space is at 3, "42%"
        // loses its last character and parses as 42, and the row shows "Sending". With "Erasing
        // flash" the parse of "Erasin" fails, so the whole text is shown and the bar stays put. A
        // status without a space is handled like the latter.
        const int space = int(status.indexOf(' '));
        bool ok = false;
        const int percent = space > 0 ? status.left(space).chopped(1).toInt(&ok) : 0;
        self->setRow(index, ok ? status.mid(space + 1) : status,
                     ok ? std::optional<int>(percent) : std::nullopt);
    };
    auto running = fleet::runFleet(std::move(targets), std::move(procedure), options, observer);
    const std::vector<fleet::DeviceResult> results = co_await running;
    if (!self)
        co_return;
    self->m_results = results;
    // From here the dialog may be closed, while m_finished still blocks a new selection or start.
    self->m_running = false;
    self->m_finished = true;
    const int ok = int(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.ok(); }));
    // Failures are mentioned only if there are some: 3 successes among 5 results give "3 of 5
    // devices updated, 2 failed" in red, while 5 of 5 has no addition and is green.
    self->m_summary->setText(
        tr("%1 of %n devices updated", nullptr, int(results.size())).arg(ok) +
        (ok == int(results.size()) ? QString() : tr(", %1 failed").arg(int(results.size()) - ok)));
    self->m_summary->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 600; color: %1;")
            .arg(theme::css(ok == int(results.size()) ? theme::green() : theme::red())));
    self->m_close->setEnabled(true);
}

} // namespace tarvek
