/*
 * Lets the user pick a firmware image, shows why one was refused, and leads through the
 * confirmation to the transfer dialog. Picking and confirming run as static coroutines that hold
 * the page through a QPointer, because the page can be destroyed while a dialog is open. Both work
 * on one shared selection: picking fills it, confirming reads its version and bytes. refresh()
 * turns that selection and the _isUpdating flag into texts and button states, so a change to
 * either shows only after it has run. The transfer dialog reports back through two callbacks, one
 * that leaves the page and one that makes it usable again.
 */
#include "ui/firmware/UpdateFirmwarePage.h"

#include "common/Log.h"
#include "coupler/CouplerTexts.h"
#include "ui/firmware/FirmwareConfirm.h"
#include "ui/firmware/FirmwareUpdateDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/PageBar.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/RecentFiles.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvek {

// Keeps a reference to the coupler, not a copy, so the coupler has to outlive the page. refresh()
// comes last because it writes to labels and buttons that are null until they are built here.
UpdateFirmwarePage::UpdateFirmwarePage(Tarvek& coupler_, std::function<void()> onUpdated_, QWidget* parent)
    : QWidget(parent), coupler(coupler_), onUpdated(std::move(onUpdated_)) {
    setObjectName(QStringLiteral("UpdateFirmwarePage"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#UpdateFirmwarePage { background: %1; }").arg(theme::css(theme::surface())));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makePageBar(this, tr("Update Firmware")));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(40, 40, 40, 40);
    // This stretch of 1 pairs with the 2 at the end of the column: of 300 spare pixels, 100 go
    // above the card and 200 below the button.
    body->addStretch(1);
    outer->addLayout(body, 1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("fileCard"));
    card->setFixedWidth(720);
    card->setStyleSheet(
        QStringLiteral("QFrame#fileCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(theme::css(theme::border())));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(18, 14, 14, 14);
    cardRow->setSpacing(12);
    auto* fileIcon = new QLabel(card);
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(28, 28));
    cardRow->addWidget(fileIcon);
    pathLabel = new QLabel(card);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    pathLabel->setStyleSheet(QStringLiteral("font-size: 14px; color: #263238;"));
    pathLabel->setMinimumWidth(100);
    // With the Ignored policy the length of the path has no say in the layout. The label takes the
    // room the row leaves it, and refresh() shortens the text to that width.
    pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardRow->addWidget(pathLabel, 1);
    selectButton = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), tr(" Select File"), card);
    selectButton->setObjectName(QStringLiteral("selectFileButton"));
    selectButton->setStyleSheet(
        QStringLiteral("QPushButton { padding: 8px 16px; font-size: 14px; border-radius: 4px; "
                       "border: 1px solid %1; color: %1; background: white; }"
                       "QPushButton:disabled { color: #9e9e9e; border-color: #d6d6d6; }")
            .arg(theme::css(theme::primary())));
    cardRow->addWidget(selectButton);
    body->addWidget(card, 0, Qt::AlignHCenter);
    // Under the notice that refused a file: why, in plain words.
    rejectionLabel = new QLabel(this);
    rejectionLabel->setObjectName(QStringLiteral("rejectionLabel"));
    rejectionLabel->setWordWrap(true);
    rejectionLabel->setFixedWidth(720);
    rejectionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rejectionLabel->setStyleSheet(
        QStringLiteral("font-size: 14px; color: %1;").arg(theme::css(theme::red())));
    rejectionLabel->hide();
    body->addSpacing(8);
    body->addWidget(rejectionLabel, 0, Qt::AlignHCenter);
    body->addSpacing(52);

    updateButton =
        new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), tr("  Update Firmware"), this);
    updateButton->setObjectName(QStringLiteral("updateFirmwareButton"));
    updateButton->setIconSize(QSize(22, 22));
    updateButton->setStyleSheet(
        QStringLiteral("QPushButton { padding: 16px 48px; font-size: 20px; font-weight: 600; "
                       "border-radius: 8px; border: none; color: white; background: %1; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { background: #cfd8dc; color: #90a4ae; }")
            .arg(theme::css(theme::primary()), theme::css(theme::primaryDark())));
    body->addWidget(updateButton, 0, Qt::AlignHCenter);
    body->addStretch(2);

    connect(selectButton, &QPushButton::clicked, this, &UpdateFirmwarePage::chooseFile);
    connect(updateButton, &QPushButton::clicked, this, &UpdateFirmwarePage::updateFirmware);
    refresh();
}

// The shortened path depends on the label's width, so it is worked out again on each resize, and
// on show for the same reason.
void UpdateFirmwarePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void UpdateFirmwarePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

bool UpdateFirmwarePage::fileSelected() const {
    return selection.fileSelected;
}
QString UpdateFirmwarePage::filePath() const {
    return selection.filePath;
}
bool UpdateFirmwarePage::isUpdating() const {
    return _isUpdating;
}

void UpdateFirmwarePage::refresh() {
    const QString text = selection.fileSelected ? selection.filePath : tr("Path: No file selected");
    pathLabel->setToolTip(selection.fileSelected ? selection.filePath : QString());
    // Cutting in the middle keeps the start of the path and the file name readable. The floor of
    // 100 matches the label's minimum width and covers calls made before the layout has given it a
    // real one.
    pathLabel->setText(
        pathLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(100, pathLabel->width())));
    // The label's own text may be shortened, so the whole text stays readable here as a property.
    pathLabel->setProperty("fullText", text);
    rejectionLabel->setText(selection.rejection.isEmpty() ? QString()
                                                          : tr("Not accepted: %1").arg(selection.rejection));
    rejectionLabel->setVisible(!selection.rejection.isEmpty());
    selectButton->setEnabled(!_isUpdating);
    updateButton->setEnabled(!_isUpdating && selection.fileSelected);
}

// Hands over a QPointer instead of running as a member coroutine: the coroutine then holds a weak
// reference that turns null with the page, not a bare `this`. The path is taken by value so that
// it lives in the coroutine's frame.
QCoro::Task<void> UpdateFirmwarePage::selectFile(QString path) {
    return runSelectFile(QPointer<UpdateFirmwarePage>(this), std::move(path));
}

void UpdateFirmwarePage::chooseFile() {
    const AppSettings* settings = AppSettings::find(this);
    // A window without settings counts as one with no recent files, so the file dialog opens at
    // once.
    const QStringList recent = settings ? settings->recentFiles(AppSettings::firmwareFiles) : QStringList();
    if (recent.isEmpty()) {
        runOwned(this, selectFile(), QStringLiteral("Select File failed"));
        return;
    }
    // The popup's callbacks run later, when the user chooses, so they check that the page still
    // exists. The first passes the chosen path on; the second passes none, which leads to the file
    // dialog.
    QPointer<UpdateFirmwarePage> self(this);
    popupRecentFiles(
        selectButton, AppSettings::firmwareFiles, recent,
        [self](const QString& path) {
            if (self)
                runOwned(self, self->selectFile(path), QStringLiteral("Select File failed"));
        },
        [self] {
            if (self)
                runOwned(self, self->selectFile(), QStringLiteral("Select File failed"));
        });
}

QCoro::Task<void> UpdateFirmwarePage::runSelectFile(QPointer<UpdateFirmwarePage> self, QString given) {
    if (!self)
        co_return;
    QString path = given;
    // An empty path means "ask the user"; a given one skips the dialog and goes straight to the
    // same checks.
    if (path.isEmpty()) {
        QCoro::Task<QString> asking = FileDialogs::openFileName(self, tr("Select firmware file"),
                                                                QDir::homePath(), tr("Firmware (*.bin)"));
        path = co_await std::move(asking);
    }
    // The page may have been destroyed while the file dialog was open, so the pointer is checked
    // again before the first use after the wait.
    if (!self)
        co_return;
    selectFirmwareFile(
        self->selection,
        [path]() -> std::optional<QString> {
            if (path.isEmpty())
                return std::nullopt;
            return path;
        },
        toastSink(self));
    // After a cancelled dialog the path is empty, so nothing is added to the recent files even if
    // the selection is still set.
    if (self->selection.fileSelected && !path.isEmpty())
        if (AppSettings* settings = AppSettings::find(self))
            settings->addRecentFile(AppSettings::firmwareFiles, path);
    self->refresh();
}

QString UpdateFirmwarePage::currentVersionText() const {
    if (!coupler.isConnected)
        return tr("Device N/A");
    return couplertexts::showVersionText(coupler);
}

// An image without a readable version can still be confirmed; the confirmation then shows this
// text in red instead of the primary colour.
QString UpdateFirmwarePage::newVersionText() const {
    return selection.fileVersion ? selection.fileVersion->toString() : tr("Unknown");
}

void UpdateFirmwarePage::updateFirmware() {
    runOwned(this, runConfirm(QPointer<UpdateFirmwarePage>(this)), QStringLiteral("Firmware update failed"));
}

QCoro::Task<void> UpdateFirmwarePage::runConfirm(QPointer<UpdateFirmwarePage> self) {
    if (!self)
        co_return;
    // The button is disabled without a file, but updateFirmware() is public and can be called
    // directly, so the condition is checked here too.
    if (!self->selection.fileSelected) {
        showToast(self, Notice{tr("No file selected"), NoticeColor::red, 3});
        co_return;
    }
    auto* dialog = new QDialog(self);
    QVBoxLayout* v = startFirmwareConfirm(dialog, QStringLiteral("confirmFirmwareDialog"));
    v->addWidget(new QLabel(tr("Are you sure you want to update the firmware?"), dialog));
    auto* versions = new QHBoxLayout;
    versions->addStretch(1);
    auto* current = new QLabel(self->currentVersionText(), dialog);
    current->setObjectName(QStringLiteral("currentVersion"));
    current->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    auto* arrow = new QLabel(QStringLiteral("\u2192"), dialog);
    arrow->setStyleSheet(QStringLiteral("font-size: 18px; color: #607d8b;"));
    auto* next = new QLabel(self->newVersionText(), dialog);
    next->setObjectName(QStringLiteral("newVersion"));
    next->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;")
                            .arg(theme::css(self->selection.fileVersion ? theme::primary() : theme::red())));
    versions->addWidget(current);
    versions->addSpacing(10);
    versions->addWidget(arrow);
    versions->addSpacing(10);
    versions->addWidget(next);
    versions->addStretch(1);
    v->addLayout(versions);
    addFirmwareConfirmButtons(dialog, v);
    closeOnOutsideClick(dialog);
    // The dialog goes with its parent when the screen closes while it is open.
    QPointer<QDialog> stillThere(dialog);
    QCoro::Task<int> shown = showModal(dialog);
    const int answer = co_await std::move(shown);
    // Deletes the dialog whatever the answer was, before the early return below. If the page took
    // the dialog with it, the pointer is null and the delete does nothing.
    delete stillThere.data();
    if (!self || answer != QDialog::Accepted)
        co_return;

    // Set before the transfer dialog exists, so that refresh() disables both buttons and the image
    // can be neither changed nor sent twice from here.
    self->_isUpdating = true;
    self->refresh();
    QPointer<UpdateFirmwarePage> guard = self;
    auto* progress = new FirmwareUpdateDialog(
        self->coupler, self->selection.firmwareBytes,
        [guard] {
            if (!guard)
                return;
            guard->_isUpdating = false;
            if (guard->onUpdated)
                guard->onUpdated();
            Q_EMIT guard->returnHomeRequested();
            // Back to the first screen: the coupler is disconnected and its slots are gone.
            if (auto* stack = PageStack::of(guard); stack && stack->depth() > 1)
                stack->popPage(stack->widget(1));
        },
        [guard] {
            if (!guard)
                return;
            // This outcome stays on the page: the selection is untouched, so the refresh enables
            // both buttons again and the same image can be sent once more.
            guard->_isUpdating = false;
            guard->refresh();
        },
        self);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so this coroutine ends while the transfer dialog is still up. From
    // here on the dialog deletes itself when closed, and only its callbacks clear _isUpdating.
    progress->open();
}

} // namespace tarvek
