#include "ui/module_config/AddSlotDialog.h"

#include "coupler/Tarvek.h"
#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Assets.h"
#include "ui/widgets/Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvek {

AddSlotDialog::AddSlotDialog(Tarvek& coupler, std::function<void()> onAdded, QWidget* parent)
    : QDialog(parent), coupler(coupler), onAdded(std::move(onAdded)) {
    setObjectName(QStringLiteral("addModuleDialog"));
    setWindowTitle(tr("Add a Slot"));
    setStyleSheet(
        QStringLiteral(
            "QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }"
            "QPushButton[groupHeader=\"true\"] { border: none; background: transparent; font-size: 18px;"
            " font-weight: 700; padding: 8px 4px; text-align: left; color: #1d2530; }"
            "QPushButton[groupHeader=\"true\"]:hover { background: #eef3fb; border-radius: 6px; }"
            "QPushButton[modelRow=\"true\"] { border: none; background: transparent; font-size: 15px;"
            " padding: 7px 10px 7px 34px; text-align: left; color: #1d2530; border-radius: 6px; }"
            "QPushButton[modelRow=\"true\"]:hover { background: %1; color: %2; }")
            .arg(theme::css(theme::primaryLight()), theme::css(theme::primaryDark())));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 14);
    outer->setSpacing(12);
    auto* title = new QLabel(tr("Add a Slot"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    outer->addWidget(title);

    auto* content = new QWidget(this);
    content->setFixedSize(600, 400);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("groupList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setStyleSheet(QStringLiteral("background: white;"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(2);
    for (const ModuleGroupList& group : addModuleLists()) {
        auto* header = new QPushButton(list);
        header->setObjectName(QStringLiteral("group_") + group.label);
        header->setProperty("groupHeader", true);
        header->setText(QStringLiteral("\u25B8  ") + translated("modules", group.label));
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setCursor(Qt::PointingHandCursor);
        col->addWidget(header);
        auto* body = new QWidget(list);
        auto* bcol = new QVBoxLayout(body);
        bcol->setContentsMargins(0, 0, 0, 4);
        bcol->setSpacing(0);
        for (const QString& code : group.codes) {
            auto* item = new QPushButton(code, body);
            item->setObjectName(QStringLiteral("model_") + code);
            item->setProperty("modelRow", true);
            item->setProperty("modelCode", code);
            item->setCursor(Qt::PointingHandCursor);
            item->installEventFilter(this);
            connect(item, &QPushButton::clicked, this, [this, code] { chooseModel(code); });
            bcol->addWidget(item);
        }
        body->setVisible(false); // every group starts collapsed
        col->addWidget(body);
        m_groupBodies.insert(group.label, body);
        const QString label = group.label;
        connect(header, &QPushButton::clicked, this, [this, label] {
            if (QWidget* b = m_groupBodies.value(label))
                setGroupExpanded(label, !b->isVisible());
        });
    }
    col->addStretch();
    scroll->setWidget(list);
    row->addWidget(scroll, 1);

    m_preview = new QLabel(content);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(150, 400);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral(
        "QLabel#preview { background: white; border: 1px solid #bdbdbd; border-radius: 4px; }"));
    row->addWidget(m_preview);
    outer->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 15px;"
                       " font-weight: 600; padding: 8px 16px; border-radius: 6px; }"
                       "QPushButton:hover { background: #eef2f7; }")
            .arg(theme::css(theme::primary())));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
}

void AddSlotDialog::setGroupExpanded(const QString& label, bool expanded) {
    QWidget* body = m_groupBodies.value(label);
    if (!body)
        return;
    body->setVisible(expanded);
    if (auto* header = findChild<QPushButton*>(QStringLiteral("group_") + label))
        header->setText((expanded ? QStringLiteral("\u25BE  ") : QStringLiteral("\u25B8  ")) +
                        translated("modules", label));
}

void AddSlotDialog::setHoveredModel(const QString& code) {
    _hoveredModel = code;
    if (code.isEmpty()) {
        m_preview->clear();
        return;
    }
    const QPixmap pm = loadAsset(modelImagePath(code));
    if (pm.isNull())
        m_preview->setPixmap(iconPixmap(IconKind::brokenImage, theme::grey(), 50));
    else
        m_preview->setPixmap(
            pm.scaled(m_preview->size() - QSize(10, 10), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool AddSlotDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        setHoveredModel(watched->property("modelCode").toString());
    else if (event->type() == QEvent::Leave)
        setHoveredModel(QString());
    return QDialog::eventFilter(watched, event);
}

bool AddSlotDialog::chooseModel(const QString& code) {
    if (int(coupler.slots.size()) >= Tarvek::maxSlots) {
        showToast(this, translated("tarvek::AddSlotDialog", maxSlotsText), theme::orange(), 4);
        return false;
    }
    const std::optional<quint32> id = catalogueId(code);
    if (!id)
        return false;
    coupler.addSlot(CreateSlot::createSlot(*id));
    coupler.updateMbSlotsDescriptors();
    m_added = true;
    if (onAdded)
        onAdded();
    accept();
    return true;
}

void showMyDialog(Tarvek& coupler, std::function<void()> onAdded, QWidget* context) {
    auto* dialog = new AddSlotDialog(coupler, std::move(onAdded), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    runOwned(dialog, showModal(dialog), QStringLiteral("Add Slot failed"));
}

QCoro::Task<bool> askAddSlot(Tarvek& coupler, QWidget* context) {
    QPointer<AddSlotDialog> dialog = new AddSlotDialog(coupler, {}, context ? context->window() : nullptr);
    QCoro::Task<int> shown = showModal(dialog);
    co_await std::move(shown);
    const bool added = dialog && dialog->added();
    if (dialog)
        dialog->deleteLater();
    co_return added;
}

} // namespace tarvek
