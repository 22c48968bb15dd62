// The home page's actions, run from the side menu and the floating button: disconnect, configure,
// export, import, compare with a file, offline configurations, firmware and system configuration.

#include "ui/module_config/MyHomePage.h"

#include "compare/StationCompare.h"
#include "compare/StationSource.h"
#include "coupler/ConnectSequence.h"
#include "coupler/CouplerTexts.h"
#include "coupler/DeviceModuleCheck.h"
#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "ui/compare/ConfirmWrite.h"
#include "ui/compare/DifferencesDialog.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Language.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/system_config/CouplerCfgPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarvek {

namespace {
// Callers pass the bare extension: "abc" becomes "TARVEK configuration (*.abc)", so a leading dot
// or star would break the pattern. The translation context is spelled out because a free function
// has no tr() of its own.
QString dialogFilter(const QString& ext) {
    return QCoreApplication::translate("tarvek::MyHomePageActions", "TARVEK configuration (*.%1)").arg(ext);
}

// Shows the DHCP warning and turns the dialog's result code into a DhcpAnswer. The context is a
// guarded pointer taken by value, so it lives in the coroutine's frame; if the page is already
// gone, the dialog simply opens without a parent.
QCoro::Task<DhcpAnswer> askDhcpQuestion(QPointer<QWidget> context) {
    // The codes start at 2 to stay clear of QDialog::Rejected (0) and QDialog::Accepted (1). A
    // dialog closed with Escape therefore matches neither button and falls through to dismissed at
    // the end.
    enum { continueDhcp = 2, staticIp = 3 };
    auto* dialog = new QuestionDialog(
        translated("couplertexts", couplertexts::dhcpWarningTitle),
        QCoreApplication::translate(
            "tarvek::MyHomePageActions",
            "%1\n\n%2\n\nWould you like to disable DHCP and configure a static IP address now?")
            .arg(translated("couplertexts", couplertexts::dhcpWarningText),
                 translated("couplertexts", couplertexts::dhcpWarningRisk)),
        {{QCoreApplication::translate("tarvek::MyHomePageActions", "Continue with DHCP"),
          QStringLiteral("continueWithDhcpButton"), continueDhcp, theme::primary()},
         {QCoreApplication::translate("tarvek::MyHomePageActions", "Configure Static IP"),
          QStringLiteral("configureStaticIpButton"), staticIp, theme::primary(), true}},
        context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("dhcpWarningDialog"));
    // The dialog deletes itself once closed, so after the co_await below nothing but the returned
    // code may be used.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> shown = showModal(dialog);
    const int r = co_await std::move(shown);
    if (r == continueDhcp)
        co_return DhcpAnswer::continueWithDhcp;
    if (r == staticIp)
        co_return DhcpAnswer::configureStaticIp;
    co_return DhcpAnswer::dismissed;
}
} // namespace

// The user's own disconnect. Unlike handleConnectionLost, it drops the modules instead of keeping
// them as offline work.
void MyHomePage::onDisconnect() {
    // Cleared before the disconnect below, so that a loss report still queued, or caused by
    // closing the link, makes handleConnectionLost return at once instead of showing a toast.
    m_linkUp = false;
    m_stationFile.clear();
    m_offlineFrom.clear();
    coupler.slots.clear();
    if (coupler.isConnected)
        coupler.disconnect();
    // The selection is a position in coupler.slots, which is empty now. Left set, it would open
    // whichever module takes that position next.
    _selectedSlotIndex.reset();
    _isCouplerExpanded = false;
    rebuild();
}

// Hands over a guarded pointer, because the page can be destroyed while the coroutine is suspended
// and a plain this would then dangle.
QCoro::Task<void> MyHomePage::_handleConfigureDevice() {
    return runConfigure(QPointer<MyHomePage>(this));
}

// Goes through three awaited stages: module check, confirmation, sending. After each one self is
// tested again before the page is touched.
QCoro::Task<void> MyHomePage::runConfigure(QPointer<MyHomePage> self) {
    if (!self)
        co_return;
    // This reference is reached through the page, so after a co_await it may be used again only
    // once self has been tested.
    Tarvek& c = self->coupler;
    NoticeSink notify = toastSink(self);
    // Nothing is written unless a coupler is connected and reports the station's modules now: a
    // station loaded from a file, or one whose module list could not be read, never reaches a device.
    QCoro::Task<DeviceModuleCheck> checking = checkDeviceModules(c);
    const DeviceModuleCheck check = co_await std::move(checking);
    if (!self)
        co_return;
    // A timeout is handled as a lost link: connectionLost queues the clean-up, which shows its own
    // toast, so no notice is sent from here.
    if (check.result == DeviceModuleCheck::Result::timedOut) {
        self->connectionLost(check.problem);
        co_return;
    }
    if (!check.ok()) {
        // Being disconnected is reported in the check's own words; the other failures get the
        // prefix, which tells the user that the device was left as it was.
        notify({check.result == DeviceModuleCheck::Result::notConnected
                    ? check.problem
                    : tr("Configuration not sent: ") + check.problem,
                NoticeColor::red, 5});
        co_return;
    }
    QPointer<QWidget> context(self.data());
    // This lambda is not a coroutine itself; it passes on the task of askDhcpQuestion, which keeps
    // its own copy of the pointer. A coroutine lambda would read its captures from the lambda
    // object after each suspension and would depend on that object staying alive.
    std::function<QCoro::Task<DhcpAnswer>()> ask = [context] { return askDhcpQuestion(context); };

    // What will change: the device's configuration as it is now against the one on screen. Nothing
    // is written without the user's yes, also when nothing would change or the device's
    // configuration cannot be read.
    QCoro::Task<bool> confirming = confirmConfigurationWrite(context, c, tr("Configure"));
    const bool yes = co_await std::move(confirming);
    if (!self || !yes)
        co_return; // nothing is written
    // The call is its own statement: no temporaries live inside the co_await expression.
    QCoro::Task<ConfigureOutcome> flow = handleConfigureDevice(c, ask, notify);
    const ConfigureOutcome outcome = co_await std::move(flow);
    if (!self)
        co_return;
    // Outcomes other than these two leave the page as it is; what there is to say about them goes
    // through notify.
    if (outcome == ConfigureOutcome::sent)
        self->rebuild();
    else if (outcome == ConfigureOutcome::openSystemConfig)
        self->_navigateToSystemConfigPage();
}

// Opens the coupler's settings on the page stack. The page gets a callback that rebuilds this one,
// so changed values show up here on return.
void MyHomePage::_navigateToSystemConfigPage() {
    QPointer<MyHomePage> self(this);
    auto* page = new CouplerCfgPage(coupler, [self] {
        if (self)
            self->rebuild();
    });
    pushPage(this, page);
    QPointer<CouplerCfgPage> guard(page);
    // The new page is also the connection's context object, so the connection ends with it. This
    // signal goes back one page, the one below goes all the way home.
    connect(page, &CouplerCfgPage::closeRequested, page, [guard] {
        if (guard)
            popPage(guard);
    });
    connect(page, &CouplerCfgPage::returnHomeRequested, page, [guard] {
        if (guard)
            popToHome(guard);
    });
}

void MyHomePage::_handleUpdateFirmware() {
    if (!coupler.isConnected) {
        showToast(this, tr("TARVEK Not Connected"), theme::red(), 3);
        return;
    }
    QPointer<MyHomePage> self(this);
    // Once updated, the device list watches for this coupler to answer again with the new version.
    auto shown = std::make_shared<QPointer<UpdateFirmwarePage>>();
    // Copied now, so that the callback looks for the device under the identity it had when the
    // update was opened, whatever the coupler object holds by then.
    const QString mac = coupler.mac;
    const QString alias = coupler.alias;
    // The callback needs the page, which does not exist until the constructor has returned. It
    // therefore shares a pointer cell that is filled right after. If the page is gone when the
    // callback runs, the version stays empty and awaitRestart is skipped.
    auto* page = new UpdateFirmwarePage(coupler, [self, shown, mac, alias] {
        if (!self)
            return;
        const QString version = *shown ? (*shown)->newVersionText() : QString();
        self->rebuild();
        if (self->deviceSelection() && !version.isEmpty())
            self->deviceSelection()->awaitRestart(mac, alias, version);
    });
    *shown = page;
    pushPage(this, page);
    QPointer<UpdateFirmwarePage> guard(page);
    connect(page, &UpdateFirmwarePage::returnHomeRequested, page, [guard] {
        if (guard)
            popToHome(guard);
    });
}

QCoro::Task<void> MyHomePage::_handleExportConfiguration() {
    return runExport(QPointer<MyHomePage>(this));
}

// exportConfiguration wants its file name from a plain function call, while the dialog here has to
// be awaited. So it runs twice: once to learn the request, then again with the chosen path.
QCoro::Task<void> MyHomePage::runExport(QPointer<MyHomePage> self) {
    if (!self)
        co_return;
    // A first pass makes the checks and tells which file it would ask for (or sends its refusal).
    std::optional<SaveDialogRequest> request;
    exportConfiguration(
        self->coupler,
        [&request](const SaveDialogRequest& r) -> std::optional<QString> {
            request = r;
            return std::nullopt;
        },
        toastSink(self));
    // No request means that the checks refused the export, and the toast sink has already been
    // given the reason.
    if (!request)
        co_return;
    QCoro::Task<QString> asking = FileDialogs::saveFileName(
        self, request->title, QDir(request->initialFolder).filePath(request->suggestedName),
        dialogFilter(request->filter), [](const QString& typed) { return withConfigExtension(typed); });
    const QString path = co_await std::move(asking);
    // An empty path is a cancelled dialog: the second pass does not run and nothing is written.
    if (!self || path.isEmpty())
        co_return;
    // Goes through the whole export again, checks included, because the station or the connection
    // may have changed while the dialog was open.
    const FileOpResult r = exportConfiguration(
        self->coupler, [path](const SaveDialogRequest&) -> std::optional<QString> { return path; },
        toastSink(self));
    if (r == FileOpResult::done && self) {
        // Recorded with the extension, so that the header and the recent files name the file in
        // the same form. Refreshing the header is enough, since an export changes no module.
        self->m_stationFile = withConfigExtension(path);
        self->showStationHeader();
        if (AppSettings* settings = AppSettings::find(self))
            settings->addRecentFile(AppSettings::stationFiles, withConfigExtension(path));
    }
}

QCoro::Task<void> MyHomePage::_handleImportConfiguration() {
    // A file is checked against the modules read from the device; with no module list there is
    // nothing to check it against (an empty list would make the file's modules the station's).
    if (!coupler.isConnected) {
        showToast(this, tr("TARVEK Not Connected"), theme::red(), 3);
        // This function is not a coroutine and has to return some task; with a null page runImport
        // ends at its first test.
        return runImport(nullptr, false);
    }
    if (coupler.slots.empty()) {
        showToast(this, translated("tarvek::MyHomePage", noModuleListText), theme::red(), 3);
        return runImport(nullptr, false);
    }
    return runImport(QPointer<MyHomePage>(this), false);
}

// A given path skips the file dialog, an empty one brings it up. The offline flag also skips the
// list of differences, which compares against the station on screen.
QCoro::Task<void> MyHomePage::openOfflineConfiguration(QString path) {
    return runImport(QPointer<MyHomePage>(this), true, std::move(path));
}

// Serves both importing into the connected station and opening a file offline. The path is taken
// by value, so it survives the suspensions below.
QCoro::Task<void> MyHomePage::runImport(QPointer<MyHomePage> self, bool offline, QString given) {
    if (!self)
        co_return;
    QString path = given;
    if (path.isEmpty()) {
        QCoro::Task<QString> asking = FileDialogs::openFileName(self, tr("Open configuration file"),
                                                                QString(), dialogFilter(configFileFilter));
        path = co_await std::move(asking);
    }
    if (!self)
        co_return;
    const OpenDialog chosen = [path]() -> std::optional<QString> {
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    if (!offline && !path.isEmpty()) {
        // What the file would change on screen: shown first, imported only when the user agrees. A
        // file that cannot be loaded goes to the import, which says why.
        Tarvek fromFile;
        // Loaded into a separate Tarvek, so a refusal leaves the page's station untouched.
        const compare::LoadResult loaded = compare::loadStationFile(fromFile, path);
        const std::vector<compare::Difference> diffs = loaded.ok
                                                           ? compare::compareStations(self->coupler, fromFile)
                                                           : std::vector<compare::Difference>{};
        // No differences means either that the file failed to load or that it matches the screen;
        // both go straight on to the import without a question.
        if (!diffs.empty()) {
            auto* dialog = new DifferencesDialog(
                {tr("Import Configuration: changes"), tr("Now"), QFileInfo(path).fileName(), tr("Import")},
                diffs, self->window());
            dialog->setObjectName(QStringLiteral("importDifferencesDialog"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QCoro::Task<int> shown = showModal(dialog);
            const int answer = co_await std::move(shown);
            if (!self || answer != QDialog::Accepted)
                co_return; // nothing is imported
        }
    }
    // The tarvek:: prefix is needed: inside this class the plain name openOfflineConfiguration
    // finds the member function, which would start this flow over again.
    const FileOpResult r = offline ? tarvek::openOfflineConfiguration(self->coupler, chosen, toastSink(self))
                                   : importConfiguration(self->coupler, chosen, toastSink(self));
    if (r == FileOpResult::done && self) {
        // Opened offline, the station now is that file and no longer the remains of a lost
        // connection. An import leaves both fields alone, as the station still belongs to the
        // connected coupler.
        if (offline) {
            self->m_stationFile = path;
            self->m_offlineFrom.clear();
        }
        if (AppSettings* settings = AppSettings::find(self))
            settings->addRecentFile(AppSettings::stationFiles, path);
        self->rebuild();
    }
}

// Compares without changing the station. The result is null when the page is gone, no file was
// chosen or the file cannot be loaded. Otherwise it is the open dialog, which deletes itself on
// closing, so a caller should hold it in a guarded pointer.
QCoro::Task<QDialog*> MyHomePage::_handleCompareWithFile() {
    QPointer<MyHomePage> self(this);
    QCoro::Task<QString> asking = FileDialogs::openFileName(this, tr("Open configuration file"), QString(),
                                                            dialogFilter(configFileFilter));
    const QString path = co_await std::move(asking);
    if (!self)
        co_return nullptr;
    if (path.isEmpty()) {
        showToast(self, tr("No file selected"), theme::red(), 3);
        co_return nullptr;
    }
    Tarvek fromFile;
    const compare::LoadResult loaded = compare::loadStationFile(fromFile, path);
    if (!loaded.ok) {
        // The same words as opening the file gives.
        showToast(self, loaded.notice.isEmpty() ? loaded.error : loaded.notice, theme::red(), 3);
        co_return nullptr;
    }
    const QString here = self->coupler.context == ContextOptions::offlineMode
                             ? tr("This configuration")
                             : tr("This station (%1)").arg(self->coupler.ip);
    auto* dialog =
        new DifferencesDialog({tr("Compare with File"), here, QFileInfo(path).fileName(), QString()},
                              compare::compareStations(self->coupler, fromFile), self->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the task finishes while the dialog is still on screen.
    dialog->open();
    co_return dialog;
}

QCoro::Task<void> MyHomePage::createOfflineConfiguration() {
    return runCreateOffline(QPointer<MyHomePage>(this));
}

// askAddSlot is awaited first and its answer is passed on as a ready-made callback, because
// createOfflineConfiguration asks through a plain function call. A refusal is passed on too, as
// false.
QCoro::Task<void> MyHomePage::runCreateOffline(QPointer<MyHomePage> self) {
    if (!self)
        co_return;
    QCoro::Task<bool> asking = askAddSlot(self->coupler, self);
    const bool added = co_await std::move(asking);
    if (!self)
        co_return;
    const FileOpResult r = tarvek::createOfflineConfiguration(self->coupler, [added] { return added; });
    if (r == FileOpResult::done) {
        // With both fields empty the header reads "Offline · not saved" until the station is
        // exported.
        self->m_stationFile.clear();
        self->m_offlineFrom.clear();
        self->rebuild();
    }
}

} // namespace tarvek
