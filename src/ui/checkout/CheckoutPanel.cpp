/*
 * Runs a checkout on top of the I/O check page and shows its record beside the points. m_session
 * is the switch: empty shows the idle bar, set shows the mode bar. Snapshots, forces and manual
 * marks go into the session, and its results pass through take(), which reports write errors,
 * refreshes the display and emits recordChanged. The long actions are coroutines that wait for
 * dialogs, so they test a QPointer to the panel before touching members again. While the file
 * cannot be written the session stays open, and the destructor tries a last time.
 */
#include "ui/checkout/CheckoutPanel.h"

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutReport.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "common/OneShot.h"
#include "coupler/Tarvek.h"
#include "ui/checkout/CheckoutDialogs.h"
#include "ui/checkout/IoTags.h"
#include "ui/iocheck/IoCheckPage.h"
#include "ui/iocheck/IoReleases.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvek {

using checkout::PointState;

namespace {

QPushButton* barButton(const QString& text, const QString& name, QWidget* parent, bool filled = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (filled)
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 4px; "
                                        "padding: 6px 14px; }")
                             .arg(theme::css(theme::primary())));
    return b;
}

// A flag counts only while the point is unchecked: it then turns the state orange, whereas a
// flagged point that has since passed is green. showRecord() uses the same condition for the word
// "flagged", so the two must be changed together.
QColor stateColor(const checkout::CheckoutPoint& p) {
    if (!p.flag.isEmpty() && p.state == PointState::unchecked)
        return theme::orange();
    switch (p.state) {
    case PointState::passed:
        return theme::green();
    case PointState::failed:
        return theme::red();
    case PointState::skipped:
        return theme::grey();
    case PointState::unchecked:
        break;
    }
    return theme::textMuted();
}

// Type and address identify a point; values are not compared. That lets findForce() follow one
// output from one list of forces to the next even when its forced value has changed.
bool samePoint(const iocheck::IoPoint& a, const iocheck::IoPoint& b) {
    return a.type == b.type && a.address == b.address;
}

// The result points into the given vector, or is null when the point is not forced. It must not be
// used after that vector is changed or destroyed.
const iocheck::IoForce* findForce(const std::vector<iocheck::IoForce>& forces, const iocheck::IoPoint& p) {
    for (const iocheck::IoForce& f : forces)
        if (samePoint(f.point, p))
            return &f;
    return nullptr;
}

} // namespace

// Builds all the bars once; later they are only shown or hidden. The destructor still writes to
// the page, so the page must outlive this panel.
CheckoutPanel::CheckoutPanel(IoCheckPage& page, Tarvek& coupler, QWidget* parent)
    : QWidget(parent), m_page(page), m_coupler(coupler) {
    setObjectName(QStringLiteral("checkoutPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 4);
    col->setSpacing(4);

    // Outside a checkout.
    m_idleBar = new QWidget(this);
    auto* idle = new QHBoxLayout(m_idleBar);
    idle->setContentsMargins(0, 0, 0, 0);
    auto* import = barButton(tr("Import I/O List…"), QStringLiteral("importIoListButton"), m_idleBar);
    auto* start = barButton(tr("Start Checkout…"), QStringLiteral("startCheckoutButton"), m_idleBar, true);
    auto* resume = barButton(tr("Resume Checkout…"), QStringLiteral("resumeCheckoutButton"), m_idleBar);
    idle->addWidget(import);
    idle->addWidget(start);
    idle->addWidget(resume);
    idle->addStretch(1);
    col->addWidget(m_idleBar);
    connect(import, &QPushButton::clicked, this,
            [this] { runOwned(this, importIoList(), tr("Import I/O List failed")); });
    connect(start, &QPushButton::clicked, this,
            [this] { runOwned(this, startCheckout(), tr("Start Checkout failed")); });
    connect(resume, &QPushButton::clicked, this,
            [this] { runOwned(this, resumeCheckout(), tr("Resume Checkout failed")); });

    // In a checkout.
    m_modeBar = new QFrame(this);
    m_modeBar->setObjectName(QStringLiteral("checkoutBar"));
    m_modeBar->setStyleSheet(QStringLiteral("QFrame#checkoutBar { background: %1; border: 1px solid %2; "
                                            "border-radius: 6px; }")
                                 .arg(theme::css(theme::primaryLight()), theme::css(theme::border())));
    auto* mode = new QHBoxLayout(m_modeBar);
    mode->setContentsMargins(10, 6, 10, 6);
    auto* title = new QLabel(tr("Checkout"), m_modeBar);
    title->setStyleSheet(
        QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(theme::primaryDark())));
    mode->addWidget(title);
    m_progress = new QLabel(m_modeBar);
    m_progress->setObjectName(QStringLiteral("checkoutProgress"));
    m_progress->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    mode->addWidget(m_progress);
    m_file = new QLabel(m_modeBar);
    m_file->setObjectName(QStringLiteral("checkoutFile"));
    m_file->setStyleSheet(QStringLiteral("color: #6b7785;"));
    mode->addWidget(m_file, 1);
    m_uncheckedOnly = new QCheckBox(tr("show unchecked only"), m_modeBar);
    m_uncheckedOnly->setObjectName(QStringLiteral("uncheckedOnlyBox"));
    mode->addWidget(m_uncheckedOnly);
    m_hold = new QCheckBox(tr("Hold forced outputs"), m_modeBar);
    m_hold->setObjectName(QStringLiteral("holdOutputsBox"));
    m_hold->setToolTip(tr("Unticked, the forced outputs are released before the next output is forced"));
    mode->addWidget(m_hold);
    auto* report = barButton(tr("Export Report…"), QStringLiteral("exportReportButton"), m_modeBar, true);
    mode->addWidget(report);
    auto* end = barButton(tr("End Checkout"), QStringLiteral("endCheckoutButton"), m_modeBar);
    mode->addWidget(end);
    col->addWidget(m_modeBar);
    // The panel starts outside a checkout. From here on showRecord() swaps this bar and the idle
    // bar.
    m_modeBar->hide();
    // The filter is evaluated inside showRecord(), so a toggle repeats the whole display rather
    // than touching single cells.
    connect(m_uncheckedOnly, &QCheckBox::toggled, this, [this] { showRecord(); });
    connect(report, &QPushButton::clicked, this,
            [this] { runOwned(this, exportReport(), tr("Export Report failed")); });
    connect(end, &QPushButton::clicked, this, [this] { endCheckout(); });

    // "Seen at the field?" for the output forced last.
    m_prompt = new QFrame(this);
    m_prompt->setObjectName(QStringLiteral("outputPrompt"));
    m_prompt->setStyleSheet(QStringLiteral("QFrame#outputPrompt { background: #fff4e0; border: 1px solid %1; "
                                           "border-radius: 6px; }")
                                .arg(theme::css(theme::orange())));
    auto* prompt = new QHBoxLayout(m_prompt);
    prompt->setContentsMargins(10, 4, 10, 4);
    m_question = new QLabel(m_prompt);
    m_question->setObjectName(QStringLiteral("outputQuestion"));
    m_question->setStyleSheet(QStringLiteral("font-weight: bold;"));
    prompt->addWidget(m_question, 1);
    m_promptNote = new QLineEdit(m_prompt);
    m_promptNote->setObjectName(QStringLiteral("outputNote"));
    m_promptNote->setPlaceholderText(tr("Note (optional)"));
    m_promptNote->setMinimumWidth(220);
    prompt->addWidget(m_promptNote);
    auto* fail = new QPushButton(tr("Fail"), m_prompt);
    fail->setObjectName(QStringLiteral("seenFailButton"));
    fail->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 4px; "
                                       "padding: 5px 14px; font-weight: 600; }")
                            .arg(theme::css(theme::red())));
    auto* pass = new QPushButton(tr("Pass"), m_prompt);
    pass->setObjectName(QStringLiteral("seenPassButton"));
    pass->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 4px; "
                                       "padding: 5px 14px; font-weight: 600; }")
                            .arg(theme::css(theme::green())));
    prompt->addWidget(fail);
    prompt->addWidget(pass);
    col->addWidget(m_prompt);
    m_prompt->hide();
    // Neither button knows its point: answerOutput() takes it from m_asking, which forcesChanged()
    // sets when it shows the question.
    connect(pass, &QPushButton::clicked, this, [this] { answerOutput(true); });
    connect(fail, &QPushButton::clicked, this, [this] { answerOutput(false); });

    // A failed write of the checkout file: shown until dismissed.
    m_errorBar = new QFrame(this);
    m_errorBar->setObjectName(QStringLiteral("saveErrorBar"));
    m_errorBar->setStyleSheet(QStringLiteral("QFrame#saveErrorBar { background: %1; border-radius: 6px; } "
                                             "QLabel { color: white; font-weight: bold; }")
                                  .arg(theme::css(theme::red())));
    auto* errorRow = new QHBoxLayout(m_errorBar);
    errorRow->setContentsMargins(10, 6, 10, 6);
    m_error = new QLabel(m_errorBar);
    m_error->setObjectName(QStringLiteral("saveError"));
    m_error->setWordWrap(true);
    errorRow->addWidget(m_error, 1);
    auto* dismiss = new QPushButton(tr("Dismiss"), m_errorBar);
    dismiss->setObjectName(QStringLiteral("dismissErrorButton"));
    errorRow->addWidget(dismiss);
    col->addWidget(m_errorBar);
    m_errorBar->hide();
    // Hides the message only. The session keeps its save error, so endCheckout() and the
    // destructor still try the file again.
    connect(dismiss, &QPushButton::clicked, this, [this] {
        m_error->clear();
        m_errorBar->hide();
    });

    // Fills m_cells, which the handlers connected below read by point index.
    buildCells();
    connect(&m_page, &IoCheckPage::snapshotTaken, this, &CheckoutPanel::snapshotTaken);
    connect(&m_page, &IoCheckPage::forcesChanged, this, &CheckoutPanel::forcesChanged);
    // What the rules keep between snapshots (time in range, first value) starts again after a gap.
    connect(&m_page, &IoCheckPage::linkReconnected, this, [this] {
        if (m_session)
            m_session->rules().resetTracking();
    });
    // Lets the panel release other outputs before the page forces one; an answer of false means
    // the force must not happen. The lambda holds this, which is why the destructor empties the
    // hook first.
    m_page.beforeForce = [this](int slot, int channel) { return beforeForce(slot, channel); };
    // The window's list, once the page stands in its window.
    QTimer::singleShot(0, this, [this] {
        // A window without an IoTags object is accepted: nothing is connected, and showTags() then
        // works without a list.
        if (IoTags* tags = IoTags::of(this))
            connect(tags, &IoTags::changed, this, &CheckoutPanel::showTags, Qt::UniqueConnection);
        showTags();
    });
}

CheckoutPanel::~CheckoutPanel() {
    // The page can live on after the panel, and a hook left in place would call into a destroyed
    // object.
    m_page.beforeForce = {};
    // A change whose write failed is tried once more; what still fails is told on the window.
    if (m_session && m_session->saveError()) {
        // Only an attempt that fails again leads on to the rescue copy and the message; if the
        // write succeeds now, the file holds the whole record and nothing needs to be told.
        if (const auto error = m_session->save()) {
            // Kept elsewhere rather than lost: the record of the day is what the checkout is for.
            QString rescued;
            // showSaveError() worked out the directory earlier. It stays empty when no settings
            // were found, and rescued then stays empty too, which selects the "changes are lost"
            // text below.
            if (!m_rescueDir.isEmpty() && QDir().mkpath(m_rescueDir)) {
                const QString path =
                    m_rescueDir + QLatin1Char('/') +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
                    QFileInfo(m_session->path()).fileName();
                // The time prefix keeps copies of the same checkout file apart. A failure here
                // comes back as a value, not an exception, and leaves rescued empty.
                if (const auto failed = checkout::writeCheckoutFile(path, m_session->checkout()))
                    diagLog(
                        QStringLiteral("The checkout could not be kept in %1 either: %2").arg(path, *failed));
                else
                    rescued = path;
            }
            const QString text =
                rescued.isEmpty()
                    ? tr("The checkout file %1 could not be written: %2. The last changes are lost.")
                          .arg(m_session->path(), *error)
                    : tr("The checkout file %1 could not be written: %2. The checkout was saved to %3 "
                         "instead; resume from that file.")
                          .arg(m_session->path(), *error, rescued);
            diagLog(text);
            // Queued: the window itself may be going.
            QPointer<QWidget> w = window() != this && window() != &m_page ? window() : nullptr;
            // The pointer is null when the panel is itself the window or the page is, as there is
            // then no window left to show a message on; the log line remains. The lambda tests it
            // again because it runs later, from the event loop.
            if (w)
                QMetaObject::invokeMethod(
                    w,
                    [w, text] {
                        if (w)
                            showToast(w, text, theme::red(), 30);
                    },
                    Qt::QueuedConnection);
        }
    }
}

// Puts a tag, a state and a Mark button into the cell the page provides for each point. m_cells
// uses the same indexes as the point list. Where the page has no cell the entry is left unfilled,
// so showTags() and showRecord() test its pointers before use.
void CheckoutPanel::buildCells() {
    const iocheck::IoPointList& list = m_page.check().points();
    m_cells.resize(list.points.size());
    for (size_t k = 0; k < list.points.size(); ++k) {
        QWidget* cell = m_page.pointCell(k);
        if (!cell)
            continue;
        // Takes everything after the first underscore: a cell named "x_1_3" gives "1_3", and its
        // labels become "pointTag_1_3" and "pointState_1_3".
        const QString suffix = cell->objectName().section(QLatin1Char('_'), 1);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        Cell& c = m_cells[k];
        c.tag = new QLabel(cell);
        c.tag->setObjectName(QStringLiteral("pointTag_") + suffix);
        c.tag->setMinimumWidth(80);
        c.tag->setStyleSheet(
            QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(theme::primaryDark())));
        row->addWidget(c.tag);
        c.state = new QLabel(cell);
        c.state->setObjectName(QStringLiteral("pointState_") + suffix);
        c.state->setMinimumWidth(70);
        row->addWidget(c.state);
        c.mark = new QPushButton(tr("Mark…"), cell);
        c.mark->setObjectName(QStringLiteral("pointMark_") + suffix);
        c.mark->setToolTip(tr("Pass, Fail or Skip this point with a note"));
        // Only the index k is captured. markPoint() looks up the matching record entry at the
        // click, so the button keeps working when another checkout is entered later.
        connect(c.mark, &QPushButton::clicked, this,
                [this, k] { runOwned(this, markPoint(k), tr("Marking the point failed")); });
        row->addWidget(c.mark);
    }
}

QString CheckoutPanel::resumeRefusedTitle() {
    return tr("Checkout not resumed");
}

QString CheckoutPanel::progressText() const {
    if (!m_session)
        return QString();
    const checkout::Progress p = m_session->checkout().progress();
    return tr("%1 of %2 checked · %3 failed · %4 skipped")
        .arg(p.checked())
        .arg(p.total)
        .arg(p.failed)
        .arg(p.skipped);
}

// There is no default label, so a compiler can warn when a state is added to the enum and
// forgotten here. stateColor() is built the same way.
QString CheckoutPanel::stateText(checkout::PointState state) {
    switch (state) {
    case PointState::passed:
        return tr("passed");
    case PointState::failed:
        return tr("failed");
    case PointState::skipped:
        return tr("skipped");
    case PointState::unchecked:
        break;
    }
    return tr("unchecked");
}

// Asks isHidden() rather than isVisible(): the latter is also false while a parent is not on
// screen, and a pending error would then be reported as none.
QString CheckoutPanel::saveErrorText() const {
    return m_errorBar->isHidden() ? QString() : m_error->text();
}

// Translates an index of the page's point list into one of the record's points. The two lists need
// not have the same order or length, so the match is by slot, channel and direction. Returns -1
// outside a checkout, for k past the end and, as callers rely on, for a point the record does not
// hold.
int CheckoutPanel::checkoutIndex(size_t k) const {
    if (!m_session)
        return -1;
    const iocheck::IoPointList& list = m_page.check().points();
    if (k >= list.points.size())
        return -1;
    const iocheck::IoPoint& p = list.points[k];
    return m_session->checkout().indexOf(p.slot, p.channel, p.isOutput());
}

// Needs a running checkout and an index that is valid in its record; neither is tested here, so
// callers check for a negative index first.
QString CheckoutPanel::pointTitle(int index) const {
    const checkout::CheckoutPoint& p = m_session->checkout().points[size_t(index)];
    return tr("%1 · %2").arg(p.entry.tag, p.place());
}

// Writes the list's tags into the cells and the trend choices, and decides which cells are visible
// at all. It works with or without a checkout and with or without a list, and can be repeated at
// any time.
void CheckoutPanel::showTags() {
    const checkout::IoList* list = IoTags::of(this) ? IoTags::of(this)->listFor(m_coupler) : nullptr;
    const iocheck::IoPointList& points = m_page.check().points();
    for (size_t k = 0; k < m_cells.size(); ++k) {
        Cell& c = m_cells[k];
        QWidget* cell = m_page.pointCell(k);
        if (!cell || !c.tag)
            continue;
        const checkout::IoListEntry* entry = list ? list->find(points.points[k]) : nullptr;
        // A point missing from the list shows "no tag" during a checkout, where the gap matters,
        // and stays blank otherwise.
        c.tag->setText(entry ? entry->tag : (m_session ? tr("no tag") : QString()));
        c.tag->setStyleSheet(
            entry ? QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(theme::primaryDark()))
                  : QStringLiteral("color: #9aa3ad;"));
        c.tag->setToolTip(entry ? entry->description : QString());
        // State and Mark make sense only for points the record holds; markPoint() would return at
        // once for the others.
        const bool inList = m_session && checkoutIndex(k) >= 0;
        c.state->setVisible(inList);
        c.mark->setVisible(inList);
        const bool filtered = k < m_hidden.size() && m_hidden[k];
        // A cell appears when there is a checkout or a list to show, unless the filter has hidden
        // its point. m_hidden may still be empty here, hence the size test, and a missing entry
        // counts as not hidden.
        cell->setVisible((m_session.has_value() || list != nullptr) && !filtered);
    }
    // The trend's choices name the tag too.
    if (auto* trend = m_page.findChild<QComboBox*>(QStringLiteral("trendChoice"))) {
        // The original text of each choice is saved under its own role on the first pass, and
        // later passes build on that copy. Without it a second call would put the tag in front
        // twice, as in "A · A · text".
        constexpr int plainRole = Qt::UserRole + 1;
        for (int i = 0; i < trend->count(); ++i) {
            if (!trend->itemData(i, plainRole).isValid())
                trend->setItemData(i, trend->itemText(i), plainRole);
            const QString plain = trend->itemData(i, plainRole).toString();
            // The item data holds a point index. A negative one, say -1, becomes a huge size_t,
            // fails the bounds test below and keeps its plain text.
            const size_t k = size_t(trend->itemData(i).toInt());
            const QString tag = list && k < points.points.size() ? list->tagOf(points.points[k]) : QString();
            trend->setItemText(i, tag.isEmpty() ? plain : tr("%1 · %2").arg(tag, plain));
        }
    }
}

// Brings bars, progress and cells in line with m_session, and is called after each change of the
// record. It reads the record and never changes it.
void CheckoutPanel::showRecord() {
    const bool on = m_session.has_value();
    m_idleBar->setVisible(!on);
    m_modeBar->setVisible(on);
    // Leaving a checkout clears the filter's effect first, because showPoint() makes cells
    // visible. showTags() must come after it, since it hides them again when there is no list.
    if (!on) {
        m_prompt->hide();
        for (size_t k = 0; k < m_cells.size(); ++k)
            showPoint(k, true);
        showTags();
        return;
    }
    const checkout::Checkout& record = m_session->checkout();
    m_progress->setText(progressText());
    m_file->setText(QFileInfo(m_session->path()).fileName() +
                    (record.person.isEmpty() ? QString() : tr(" · %1").arg(record.person)));
    m_file->setToolTip(m_session->path());
    const bool filter = m_uncheckedOnly->isChecked();
    for (size_t k = 0; k < m_cells.size(); ++k) {
        const int index = checkoutIndex(k);
        Cell& c = m_cells[k];
        if (index >= 0 && c.state) {
            const checkout::CheckoutPoint& p = record.points[size_t(index)];
            // Must stay the same condition as in stateColor(): once a point has an answer, its
            // state is shown and the flag text drops out of the tooltip.
            const bool flagged = !p.flag.isEmpty() && p.state == PointState::unchecked;
            c.state->setText(flagged ? tr("flagged") : stateText(p.state));
            c.state->setStyleSheet(
                QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(stateColor(p))));
            QStringList tip;
            if (flagged)
                tip << p.flag;
            if (!p.who.isEmpty())
                tip << tr("%1, %2").arg(p.who,
                                        p.when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            if (!p.note.isEmpty())
                tip << tr("Note: %1").arg(p.note);
            if (!p.observations.empty())
                tip << p.evidence();
            c.state->setToolTip(tip.join(QLatin1Char('\n')));
        }
        // With the filter on, points outside the record (index -1) are hidden along with the
        // answered ones. A point therefore disappears as soon as it is marked, and comes back if
        // its state returns to unchecked.
        const bool shown =
            !filter || (index >= 0 && record.points[size_t(index)].state == PointState::unchecked);
        showPoint(k, shown);
    }
}

// Records the filter's decision in m_hidden and applies it both to the page's row and to the
// panel's cell. showTags() reads m_hidden, so hiding a cell without going through here would be
// undone by its next call.
void CheckoutPanel::showPoint(size_t k, bool shown) {
    if (k >= m_hidden.size())
        m_hidden.resize(m_cells.size(), false);
    // Nothing happens when the state is unchanged: a point with m_hidden false and shown true is
    // left alone. This runs for each point on each refresh, so the page is not asked to lay out
    // for nothing.
    if (m_hidden[k] == !shown)
        return;
    m_hidden[k] = !shown;
    m_page.setPointShown(k, shown);
    if (QWidget* cell = m_page.pointCell(k))
        cell->setVisible(shown);
}

// Common end of starting and resuming. The session is moved in first because the tags, the indexes
// and the display below all read it.
void CheckoutPanel::enterCheckout(checkout::CheckoutSession session) {
    m_session.emplace(std::move(session));
    // The record carries its own I/O list, and that becomes the window's list for this coupler, so
    // the tags shown are the ones the checkout was made with.
    if (IoTags* tags = IoTags::of(this))
        tags->set(m_session->checkout().ioList(), m_coupler);
    // Forces already active count as known. Otherwise the next forcesChanged() would record them
    // as made during this checkout and ask about them.
    m_known = m_page.check().forces();
    m_asking = -1;
    diagLog(
        QStringLiteral("Checkout %1: %2").arg(m_session->path(), m_session->checkout().progress().text()));
    // The tags go first: they make the cells and their Mark buttons visible, and showRecord() then
    // fills in the states and applies the filter.
    showTags();
    showRecord();
    Q_EMIT recordChanged();
}

// Does nothing without a checkout. The file is normally up to date, since changes are written as
// they happen, so a save is needed only after a failed write.
void CheckoutPanel::endCheckout() {
    if (!m_session)
        return;
    if (m_session->saveError())
        if (const auto error = m_session->save()) {
            showSaveError(*error);
            return; // the record stays here until it is written
        }
    // From here checkoutIndex() returns -1 for all points, and showRecord() takes its branch for
    // no checkout, which also hides the output question.
    m_session.reset();
    m_asking = -1;
    showRecord();
}

// Each call that changes the record passes its result through here. An error is shown even when
// there are no events; without events the display is left alone, so a snapshot that changed
// nothing costs no refresh.
void CheckoutPanel::take(const checkout::SessionResult& result) {
    if (result.saveError)
        showSaveError(*result.saveError);
    if (!result.events.empty()) {
        // Plain observations are kept out of the log, but they still refresh the display and emit
        // recordChanged.
        for (const checkout::CheckoutEvent& e : result.events)
            if (e.kind != checkout::CheckoutEvent::Kind::observed)
                diagLog(QStringLiteral("Checkout: ") + e.text);
        showRecord();
        Q_EMIT recordChanged();
    }
}

// Shows the error until it is dismissed. A later error replaces the text, so the bar holds the
// latest one.
void CheckoutPanel::showSaveError(const QString& error) {
    const QString text = tr("The checkout file could not be written: %1. The changes are kept in this window "
                            "and written with the next change; the file holds the record up to its last "
                            "complete write.")
                             .arg(error);
    diagLog(text);
    m_error->setText(text);
    m_errorBar->show();
    // Found now, while the window is whole: the screen may close before the file can be written.
    if (const AppSettings* settings = AppSettings::find(this))
        m_rescueDir = QFileInfo(settings->filePath()).absolutePath() + QStringLiteral("/rescued-checkouts");
}

// Snapshots outside a checkout are ignored. The session judges the values; this only supplies the
// page's points along with them.
void CheckoutPanel::snapshotTaken(const iocheck::IoSnapshot& snapshot) {
    if (!m_session)
        return;
    const checkout::SessionResult result = m_session->feed(m_page.check().points(), snapshot);
    take(result);
}

// Compares the forces now with those of the last call and records the difference. It can be called
// twice for one change, as beforeForce() may cause: the second call finds both lists equal and
// records nothing.
void CheckoutPanel::forcesChanged() {
    const std::vector<iocheck::IoForce> now = m_page.check().forces();
    // m_known is updated even outside a checkout, so the comparison never starts from a stale
    // list.
    const std::vector<iocheck::IoForce> before = std::exchange(m_known, now);
    if (!m_session)
        return;
    // A force gone while the link is up was written back (Release All, or one output's release);
    // one gone with the link (lost, or back with other modules) ended without a write.
    const std::vector<iocheck::IoForce>& released = m_page.check().lastReleased();
    // A force that has vanished is recorded as a release if it is listed as released or the link
    // is still up. With the link down and no such entry, no release is recorded.
    for (const iocheck::IoForce& f : before)
        if (!findForce(now, f.point) && (findForce(released, f.point) || m_page.link().isUp()))
            take(m_session->recordRelease(f));
    // New forces and changed values count alike. An output going from forced 0 to forced 1 is
    // recorded again and asked about again; one still at 1 is skipped.
    for (const iocheck::IoForce& f : now) {
        const iocheck::IoForce* old = findForce(before, f.point);
        if (old && old->value == f.value)
            continue;
        take(m_session->recordForce(f));
        // The force itself has been recorded by now. An output the record does not hold merely
        // gets no question.
        const int index = m_session->checkout().indexOf(f.point.slot, f.point.channel, true);
        if (index < 0)
            continue;
        // There is one question at a time. If several outputs change in one call, the last in the
        // list is asked about; an earlier one left unanswered keeps its state and can be marked by
        // hand.
        m_asking = index;
        m_question->setText(tr("%1 forced to %2 (was %3): seen at the field?")
                                .arg(pointTitle(index))
                                .arg(f.value)
                                .arg(f.previous));
        m_promptNote->clear();
        m_prompt->show();
    }
}

// Turns the answer on the question bar into a mark for the output in m_asking. A negative m_asking
// means nothing is being asked.
void CheckoutPanel::answerOutput(bool seen) {
    if (!m_session || m_asking < 0)
        return;
    // Cleared before the mark is made, so the same question cannot be answered twice. The note is
    // likewise read before the field is emptied.
    const int index = std::exchange(m_asking, -1);
    const QString note = m_promptNote->text().trimmed();
    m_prompt->hide();
    m_promptNote->clear();
    take(m_session->mark(index, seen ? PointState::passed : PointState::failed, note));
}

// Decides whether the page may force the given output. Outside a checkout, or with "Hold forced
// outputs" ticked, it agrees at once; otherwise other forced outputs are released first.
QCoro::Task<bool> CheckoutPanel::beforeForce(int slot, int channel) {
    if (!m_session || m_hold->isChecked())
        co_return true;
    // Forcing the same output again needs no release. With only slot 2 channel 3 forced, a new
    // value for that output goes straight through, while slot 2 channel 4 leads to a release
    // first.
    bool others = false;
    for (const iocheck::IoForce& f : m_page.check().forces())
        if (f.point.slot != slot || f.point.channel != channel)
            others = true;
    if (!others)
        co_return true;
    // Released before the next one is forced.
    QPointer<CheckoutPanel> self(this);
    OneShot<QStringList> ended;
    IoReleases::release(m_page.sharedCheck(),
                        [ended](const QStringList& lines) mutable { ended.complete(lines); });
    // The panel may be closed while the release is running. The answer is then no, and no member
    // is touched.
    const QStringList failures = co_await ended;
    if (!self)
        co_return false;
    // Called directly so that the releases are in the record before the next force is made,
    // whether or not the page's signal has arrived yet.
    forcesChanged();
    // One failed release is enough to refuse the new force, since an output that should be off may
    // still be driven.
    if (!failures.isEmpty()) {
        showToast(this,
                  tr("Not released, so nothing else is forced: %1").arg(failures.join(QStringLiteral("; "))),
                  theme::red(), 8);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> CheckoutPanel::importIoList() {
    QPointer<CheckoutPanel> self(this);
    auto importing = IoTags::importList(this, m_coupler);
    const bool imported = co_await importing;
    // The panel may have gone while the import was waiting; the result is passed on all the same.
    if (self && imported)
        showTags();
    co_return imported;
}

// Returns true when there is nothing to ask: no checkout, or a name already in the record. False
// means the dialog was cancelled or its name was empty, or the panel or the checkout went away
// meanwhile.
QCoro::Task<bool> CheckoutPanel::askPersonIfMissing() {
    QPointer<CheckoutPanel> self(this);
    if (!m_session || !m_session->checkout().person.isEmpty())
        co_return true;
    QPointer<CheckoutNameDialog> dialog = new CheckoutNameDialog(window());
    auto asked = showModal(dialog);
    const int answer = co_await asked;
    // The text is read before the dialog is deleted. If the dialog has already gone with its
    // window, the name is empty and the answer counts as a refusal.
    const QString person = dialog ? dialog->person() : QString();
    if (dialog)
        dialog->deleteLater();
    if (!self || !m_session || answer != QDialog::Accepted || person.isEmpty())
        co_return false;
    take(m_session->setPerson(person));
    co_return true;
}

// Goes through I/O list, details, station file and save path in that order, and enters the
// checkout only at the end. Any refusal before that returns false and leaves the panel outside a
// checkout; a list imported on the way stays.
QCoro::Task<bool> CheckoutPanel::startCheckout() {
    QPointer<CheckoutPanel> self(this);
    if (m_session)
        co_return false;
    // A checkout is made from an I/O list, so one is asked for when the coupler has none yet.
    if (!IoTags::of(this)->listFor(m_coupler)) {
        auto importing = IoTags::importList(this, m_coupler);
        const bool imported = co_await importing;
        if (!self || !imported)
            co_return false;
    }
    const checkout::IoList* found = IoTags::of(this)->listFor(m_coupler);
    if (!found)
        co_return false;
    // A copy, because the dialogs below wait and the window's list can be replaced meanwhile,
    // which could leave the pointer dangling.
    const checkout::IoList list = *found;

    const AppSettings* settings = AppSettings::find(this);
    // Gives an empty string when there is no recent file. A recent file that no longer exists is
    // not suggested either.
    const QString recentStation =
        settings ? settings->recentFiles(AppSettings::stationFiles).value(0) : QString();
    QPointer<CheckoutStartDialog> dialog =
        new CheckoutStartDialog(QFileInfo::exists(recentStation) ? recentStation : QString(), window());
    auto asked = showModal(dialog);
    const int answer = co_await asked;
    if (!dialog)
        co_return false;
    // All texts are fetched before the dialog is scheduled for deletion, and the answer is judged
    // afterwards, so the dialog is cleaned up on a cancel as well.
    const QString person = dialog->person(), plant = dialog->plant(), project = dialog->project(),
                  stationFile = dialog->stationFile();
    dialog->deleteLater();
    if (!self || answer != QDialog::Accepted || person.isEmpty())
        co_return false;

    // The station file, when one is named, must hold the coupler's modules.
    std::optional<QByteArray> stationBytes;
    // With no file named, stationBytes stays unset, which is what tells newCheckout() that the
    // station comes from the coupler alone.
    if (!stationFile.isEmpty()) {
        try {
            // Read and compared before the save path is asked for, so a wrong file stops the start
            // before a checkout file exists. The mismatch has its own handler ahead of the general
            // one because it can name the modules on both sides.
            stationBytes = checkout::readStationFileFor(stationFile, m_coupler);
        } catch (const checkout::StationFileDiffers& e) {
            showToast(this,
                      tr("%1 holds other modules (%2) than the coupler (%3); no checkout was started")
                          .arg(QFileInfo(stationFile).fileName(), e.fileModules().join(QStringLiteral(", ")),
                               e.couplerModules().join(QStringLiteral(", "))),
                      theme::red(), 8);
            co_return false;
        } catch (const TarvekException& e) {
            showToast(this, tr("Station file not read: %1").arg(e.message()), theme::red(), 6);
            co_return false;
        }
    }

    // Suggests a name from the coupler's alias: "Line1" gives "Line1_checkout.json".
    auto asking = FileDialogs::saveFileName(this, tr("Save Checkout File"),
                                            m_coupler.alias + QStringLiteral("_checkout.json"),
                                            tr("Checkout files (*.json)"));
    const QString path = co_await asking;
    if (!self || path.isEmpty())
        co_return false;
    // The session is fully built before enterCheckout() is called, so if creating the record or
    // starting the session throws, m_session is still empty and the idle bar stays.
    try {
        checkout::Checkout record = checkout::newCheckout(
            m_coupler, list, stationBytes, stationBytes ? QFileInfo(stationFile).fileName() : QString());
        record.person = person;
        record.plant = plant;
        record.project = project;
        enterCheckout(checkout::CheckoutSession::start(path, std::move(record)));
    } catch (const std::exception& e) {
        showToast(this, tr("Checkout not started: %1").arg(errorText(e)), theme::red(), 8);
        co_return false;
    }
    showToast(this, tr("Checkout started: %1").arg(QFileInfo(path).fileName()), theme::green(), 3);
    co_return true;
}

// Opens a checkout file against the present coupler. It counts as resumed only when the record has
// a name in the end.
QCoro::Task<bool> CheckoutPanel::resumeCheckout() {
    QPointer<CheckoutPanel> self(this);
    if (m_session)
        co_return false;
    auto asking = FileDialogs::openFileName(this, tr("Resume Checkout"), QString(),
                                            tr("Checkout files (*.json);;All files (*)"));
    const QString path = co_await asking;
    if (!self || path.isEmpty())
        co_return false;
    // The reason is carried out of the handlers in a string, because C++ does not allow co_await
    // inside a catch block and the dialog below has to be awaited.
    QString refusal;
    try {
        enterCheckout(checkout::CheckoutSession::resume(path, m_coupler));
    } catch (const TarvekException& e) {
        refusal = e.message();
    } catch (const std::exception& e) {
        refusal = errorText(e);
    }
    if (!refusal.isEmpty()) {
        diagLog(QStringLiteral("Checkout %1 not resumed: %2").arg(path, refusal));
        QPointer<QuestionDialog> dialog = new QuestionDialog(
            resumeRefusedTitle(), refusal,
            {Answer{tr("OK"), QStringLiteral("okButton"), QDialog::Accepted, theme::primary(), true}},
            window());
        dialog->setObjectName(QStringLiteral("resumeRefusedDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto shown = showModal(dialog);
        co_await shown;
        co_return false;
    }
    auto naming = askPersonIfMissing();
    const bool named = co_await naming;
    if (!self)
        co_return false;
    // Marks are recorded under a person's name, so a resumed checkout without one is ended again
    // rather than left open.
    if (!named) {
        endCheckout();
        co_return false;
    }
    showToast(this, tr("Checkout resumed: %1").arg(progressText()), theme::green(), 3);
    co_return true;
}

// Asks for a manual answer to one point, with its present note filled in. Points outside the
// record are passed over without a dialog.
QCoro::Task<void> CheckoutPanel::markPoint(size_t k) {
    QPointer<CheckoutPanel> self(this);
    const int index = checkoutIndex(k);
    if (index < 0)
        co_return;
    // Remembers which checkout the index belongs to. If that one ends and another is entered while
    // the dialog is open, the same index could mean a different point, so the paths are compared
    // after the wait.
    const QString path = m_session->path();
    // A reference into the record, used only to fill the dialog. It must not be read after the
    // wait, when the record may have been replaced.
    const checkout::CheckoutPoint& p = m_session->checkout().points[size_t(index)];
    QPointer<CheckoutMarkDialog> dialog =
        new CheckoutMarkDialog(pointTitle(index), p.entry.description, p.note, true, window());
    auto asked = showModal(dialog);
    const int answer = co_await asked;
    const QString note = dialog ? dialog->note() : QString();
    if (dialog)
        dialog->deleteLater();
    if (!self || !m_session || m_session->path() != path)
        co_return; // the checkout ended meanwhile
    PointState state;
    switch (answer) {
    case CheckoutMarkDialog::passResult:
        state = PointState::passed;
        break;
    case CheckoutMarkDialog::failResult:
        state = PointState::failed;
        break;
    case CheckoutMarkDialog::skipResult:
        state = PointState::skipped;
        break;
    // Any other code, Cancel included, leaves the point and its note as they were.
    default:
        co_return;
    }
    // The question bar may be asking about this very output. The manual answer settles it, so the
    // question is withdrawn before the point is marked; otherwise a late click there would
    // overwrite the mark.
    if (index == m_asking) {
        m_asking = -1;
        m_prompt->hide();
    }
    take(m_session->mark(index, state, note));
}

// Writes the record as it stands when the path has been chosen, not as it was at the click. The
// checkout goes on afterwards.
QCoro::Task<bool> CheckoutPanel::exportReport() {
    QPointer<CheckoutPanel> self(this);
    if (!m_session)
        co_return false;
    // Suggests the checkout's own folder and name: "Line1_checkout.json" gives
    // "Line1_checkout.pdf".
    const QFileInfo file(m_session->path());
    auto asking = FileDialogs::saveFileName(this, tr("Export Report"),
                                            file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
                                                QStringLiteral(".pdf"),
                                            tr("PDF files (*.pdf);;HTML files (*.html);;CSV files (*.csv)"));
    const QString path = co_await asking;
    if (!self || !m_session || path.isEmpty())
        co_return false;
    // The format follows the ending of the file name, not the filter picked in the dialog. Case
    // does not matter, so "Report.PDF" is written as PDF; a name without a known ending is refused
    // and nothing is written.
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::optional<QString> error;
    if (suffix == QLatin1String("pdf"))
        error = checkout::writeReportPdf(m_session->checkout(), path);
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        error = checkout::writeReportHtml(m_session->checkout(), path);
    else if (suffix == QLatin1String("csv"))
        error = checkout::writeReportCsv(m_session->checkout(), path);
    else {
        showToast(this, tr("Choose a file name ending in .pdf, .html or .csv"), theme::red(), 6);
        co_return false;
    }
    // The writers return an error text instead of throwing. It goes to the log with the full path
    // and to the user as a message.
    if (error) {
        diagLog(QStringLiteral("Report %1 not written: %2").arg(path, *error));
        showToast(this, tr("Report not written: %1").arg(*error), theme::red(), 8);
        co_return false;
    }
    diagLog(QStringLiteral("Report written: ") + path);
    showToast(this, tr("Report written: %1").arg(QFileInfo(path).fileName()), theme::green(), 3);
    co_return true;
}

} // namespace tarvek
