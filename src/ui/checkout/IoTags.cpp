/*
 * Keeps one tag list per top-level window, together with the modules it was read for, and fills it
 * from a CSV file. A lookup compares those modules with the coupler's present ones, so a list
 * drops out of use when the station changes, without being cleared. An import that is cancelled,
 * refused or fails leaves the earlier list in place.
 */
#include "ui/checkout/IoTags.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "iocheck/IoPoints.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace tarvek {

namespace {
// Problems listed in the refusal dialog; the rest are counted.
constexpr int shownProblems = 15;
} // namespace

IoTags::IoTags(QObject* parent) : QObject(parent) {
    // of() finds the object again by this name, so the two strings must stay the same.
    setObjectName(QStringLiteral("ioTags"));
}

IoTags* IoTags::of(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // A search through all descendants could return the tags of another window parented to this
    // one.
    if (auto* tags = window->findChild<IoTags*>(QStringLiteral("ioTags"), Qt::FindDirectChildrenOnly))
        return tags;
    return new IoTags(window);
}

const checkout::IoList* IoTags::listFor(const Tarvek& coupler) const {
    if (!m_list || m_modules != checkout::stationModules(coupler))
        return nullptr;
    return &*m_list;
}

// Both members are stored before changed() goes out, so a slot that calls listFor() finds the list
// and its modules in step.
void IoTags::set(const checkout::IoList& list, const Tarvek& coupler) {
    m_list = list;
    m_modules = checkout::stationModules(coupler);
    Q_EMIT changed();
}

QString IoTags::refusedTitle() {
    return tr("I/O list not imported");
}

QCoro::Task<bool> IoTags::importList(QWidget* context, Tarvek& coupler) {
    QPointer<QWidget> self(context);
    auto asking = FileDialogs::openFileName(context, tr("Import I/O List"), QString(),
                                            tr("CSV files (*.csv);;All files (*)"));
    const QString path = co_await asking;
    // The widget may have been destroyed while the file dialog was open; an empty path means no
    // file was chosen.
    if (!self || path.isEmpty())
        co_return false;
    QStringList problems;
    try {
        const checkout::IoList list =
            checkout::readIoListFile(path, iocheck::buildIoPointList(coupler.slots));
        IoTags::of(self)->set(list, coupler);
        diagLog(QStringLiteral("I/O list imported from %1: %2 tags").arg(path).arg(list.entries.size()));
        showToast(self,
                  tr("I/O list imported: %n tag(s) from %1", nullptr, int(list.entries.size()))
                      .arg(QFileInfo(path).fileName()),
                  theme::green(), 3);
        co_return true;
    } catch (const checkout::IoListRefusal& refusal) {
        // C++ allows no co_await inside a catch block, so the problems are carried out of it and
        // the dialog is shown below.
        problems = refusal.problems();
    } catch (const std::exception& e) {
        showToast(self, tr("I/O list not imported: %1").arg(errorText(e)), theme::red(), 6);
        co_return false;
    }
    // Refused: every problem with its line, nothing imported.
    QStringList lines = problems.mid(0, shownProblems);
    // With 20 problems the dialog lists 15 and adds "… and 5 more"; the log line below gets all
    // 20.
    if (problems.size() > shownProblems)
        lines << tr("… and %n more", nullptr, int(problems.size() - shownProblems));
    const QString message = tr("%1 was not imported; nothing changed:").arg(QFileInfo(path).fileName()) +
                            QStringLiteral("\n") + lines.join(QLatin1Char('\n'));
    diagLog(QStringLiteral("I/O list %1 refused: %2").arg(path, problems.join(QStringLiteral("; "))));
    QPointer<QuestionDialog> dialog = new QuestionDialog(
        refusedTitle(), message,
        {Answer{tr("OK"), QStringLiteral("okButton"), QDialog::Accepted, theme::primary(), true}},
        self->window());
    dialog->setObjectName(QStringLiteral("ioListRefusedDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto shown = showModal(dialog);
    co_await shown;
    co_return false;
}

} // namespace tarvek
