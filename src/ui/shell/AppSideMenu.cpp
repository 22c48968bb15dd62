/*
 * Builds a vertical menu from a fixed table of entries and turns a click on one into a pushed
 * page, a callback from the options or a toast. The table drives the rest: the constructor makes
 * one button per row, _buildMenuItems decides which are active and colours them, and tap branches
 * on the row's id. Active flags are a snapshot taken at each rebuild, so the owner has to call
 * setItemEnabled again when the connection or its map changes. The edge shadow and the collapse
 * toggle are siblings of the menu when it has a parent, so the show, hide, move and resize
 * handlers keep them in step with it.
 */
#include "ui/shell/AppSideMenu.h"

#include "coupler/Tarvek.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/iocheck/IoCheckPage.h"
#include "ui/modbus_map/MbMapPage.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Keyboard.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/RecentFiles.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/system_config/CouplerCfgPage.h"
#include "ui/widgets/Icons.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvek {

namespace {

// A soft shadow falling to the right of the menu: a gradient strip drawn over whatever lies
// beside it, never taking a click.
class EdgeShadow : public QWidget {
public:
    // Hides QWidget::width() inside this class, which is why paintEvent has to write
    // QWidget::width() in full to get the actual width.
    static constexpr int width = 10;
    explicit EdgeShadow(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt then paints no background of its own under the strip, so the half-transparent
        // gradient blends with what lies below.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient fade(0, 0, QWidget::width(), 0);
        // Alpha falls quickly and then trails off: 45 of 255 at the menu's edge, 18 at 3.5 px and
        // 0 at 10 px.
        fade.setColorAt(0.0, QColor(0, 0, 0, 45));
        fade.setColorAt(0.35, QColor(0, 0, 0, 18));
        fade.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.fillRect(rect(), fade);
    }
};
// One row of the menu. The id is the key of m_items and m_active, the button's object name and the
// value tap compares, so changing it means changing those uses too.
struct Entry {
    const char* id;
    // Source text, only marked for translation here; tr() looks it up each time the label is
    // needed.
    const char* label;
    IconKind icon;
    // Applies only while the entry is active; an inactive one gets the grey icon like the others.
    bool red;
    // Used when the itemEnabled map has no value for this id.
    bool defaultActive;
};

// The order here is the order on screen. A new row gets its button by itself, but does nothing
// when tapped until tap() has a branch for its id.
const Entry entries[] = {
    {"systemConfig", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "System Configuration"), IconKind::settings,
     false, true},
    {"ioConfig", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "IO Configuration"), IconKind::swapArrows, false,
     true},
    {"modbusMap", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Modbus Registers Map"), IconKind::list, false,
     true},
    {"ioCheck", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "I/O Check"), IconKind::swapArrows, false, false},
    {"exportConfig", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Export Configuration"), IconKind::save, false,
     true},
    {"importConfig", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Import Configuration"), IconKind::upload,
     false, true},
    {"compareWithFile", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Compare with File\u2026"),
     IconKind::copyFile, false, true},
    {"updateFirmware", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Update Firmware"), IconKind::systemUpdate,
     false, true},
    {"createOfflineConfigurationFile",
     QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Create Offline Configuration File"), IconKind::copyFile, false,
     false},
    {"openOfflineConfigurationFile",
     QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Open Offline Configuration File"), IconKind::openFile, false,
     false},
    {"disconnect", QT_TRANSLATE_NOOP("tarvek::AppSideMenu", "Disconnect"), IconKind::logout, true, true},
};

// Pushes a page and makes its close requests leave it.
template <typename Page> void pushWired(QWidget* context, Page* page) {
    pushPage(context, page);
    // With the page as context object the connection ends with the page, so the captured pointer
    // is not used after its deletion.
    QObject::connect(page, &Page::closeRequested, page, [page] { popPage(page); });
}
} // namespace

// The list is built on the first call and kept for the rest of the run, so returning a reference
// is fine.
const QStringList& AppSideMenu::itemIds() {
    static const QStringList ids = [] {
        QStringList l;
        for (const Entry& e : entries)
            l << QString::fromLatin1(e.id);
        return l;
    }();
    return ids;
}

// Returns an empty string for an id that is not in the table.
QString AppSideMenu::itemLabel(const QString& id) {
    for (const Entry& e : entries)
        if (id == QLatin1String(e.id))
            return tr(e.label);
    return QString();
}

// Tries the spaces from right to left, so the first line takes as many words as fit. For "Create
// Offline Configuration File" the first try is a break at 28, "Create Offline Configuration"; if
// that is too wide, the next is at 14, giving "Create Offline" over "Configuration File". The two
// leading spaces on each line are not measured, so the caller must leave room for them in width.
QString AppSideMenu::menuLabelLines(const QString& label, const QFontMetrics& fm, int width) {
    // One line when it fits; otherwise broken at the last space that lets the first line fit, the
    // second line shortened with "…" only if it is still too long (an entry is 40 high: two lines).
    const QString pad = QStringLiteral("  ");
    if (fm.horizontalAdvance(label) <= width)
        return pad + label;
    // The loop ends before at reaches 0, since a start index of -1 would make lastIndexOf search
    // from the end again.
    for (qsizetype at = label.lastIndexOf(QLatin1Char(' ')); at > 0;
         at = label.lastIndexOf(QLatin1Char(' '), at - 1)) {
        const QString first = label.left(at);
        if (fm.horizontalAdvance(first) <= width)
            return pad + first + QLatin1Char('\n') + pad +
                   fm.elidedText(label.mid(at + 1), Qt::ElideRight, width);
    }
    // Reached when there is no space to break at, or when even the first word is wider than the
    // room.
    return pad + fm.elidedText(label, Qt::ElideRight, width);
}

AppSideMenu::AppSideMenu(Tarvek& coupler, Options options, QWidget* parent)
    : QFrame(parent), m_coupler(coupler), m_options(std::move(options)) {
    setObjectName(QStringLiteral("appSideMenu"));
    setAttribute(Qt::WA_StyledBackground);
    // The object name selector keeps the background and border off the child widgets, and the
    // menuItem property keeps the entry rules off the About button, which has its own style.
    setStyleSheet(
        QStringLiteral(
            "QFrame#appSideMenu { background: white; border-right: 1px solid %1; }"
            "QPushButton[menuItem=\"true\"] { text-align: left; border: none; background: transparent;"
            " padding: 0 12px; font-size: 13px; }"
            "QPushButton[menuItem=\"true\"]:hover { background: #eef3fb; }")
            .arg(theme::css(theme::border())));
    // The shadow along the right edge is painted by a strip beside the menu: a graphics effect
    // would render the whole menu into off-screen pictures on every repaint.
    if (parent) {
        m_edgeShadow = new EdgeShadow(parent);
        m_edgeShadow->setObjectName(QStringLiteral("menuEdgeShadow"));
    }

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 10, 0, 10);
    col->setSpacing(0);
    m_itemsLayout = new QVBoxLayout;
    m_itemsLayout->setSpacing(2);
    col->addLayout(m_itemsLayout);
    col->addStretch();

    for (const Entry& e : entries) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(e.id));
        b->setProperty("menuItem", true);
        b->setFixedHeight(40);
        b->setIconSize(QSize(22, 22));
        b->setFocusPolicy(Qt::StrongFocus); // Tab reaches every entry; Enter or Space opens it
        const QString id = QString::fromLatin1(e.id);
        // The id is captured by value because the lambda outlives this loop pass. The click is
        // connected for inactive entries too; tap() turns those away.
        connect(b, &QPushButton::clicked, this, [this, id] { tap(id); });
        m_items.insert(id, b);
        m_itemsLayout->addWidget(b);
    }

    // About: only while expanded, a small card at the bottom left.
    m_about = new QPushButton(tr("About"), this);
    m_about->setObjectName(QStringLiteral("aboutButton"));
    m_about->setIcon(icon(IconKind::info, theme::primary(), 22));
    m_about->setIconSize(QSize(22, 22));
    m_about->setCursor(Qt::PointingHandCursor);
    m_about->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid #d5e3f6; border-radius: 8px;"
                       " padding: 8px 14px; font-size: 16px; color: #1d2530; text-align: left; }"
                       "QPushButton:hover { background: #d6e6fa; }")
            .arg(theme::css(theme::primaryLight())));
    connect(m_about, &QPushButton::clicked, this, &AppSideMenu::_showAboutDialog);
    auto* aboutRow = new QHBoxLayout;
    aboutRow->setContentsMargins(12, 0, 0, 10);
    aboutRow->addWidget(m_about);
    aboutRow->addStretch();
    col->addLayout(aboutRow);

    // The collapse toggle straddles the right edge; it is a child of the parent so it can overhang.
    m_toggleBox = new QFrame(parent ? parent : this);
    m_toggleBox->setObjectName(QStringLiteral("menuToggleBox"));
    m_toggleBox->setStyleSheet(
        QStringLiteral(
            "QFrame#menuToggleBox { background: #e3eefb; border: 1px solid %1; border-radius: 8px; }")
            .arg(theme::css(theme::primary())));
    // Only this 30 by 30 box is rendered through the effect, not the menu with its entries.
    auto* tshadow = new QGraphicsDropShadowEffect(m_toggleBox);
    tshadow->setBlurRadius(8);
    tshadow->setOffset(0, 1);
    tshadow->setColor(QColor(0, 0, 0, 40));
    m_toggleBox->setGraphicsEffect(tshadow);
    auto* tl = new QVBoxLayout(m_toggleBox);
    tl->setContentsMargins(1, 1, 1, 1);
    m_toggle = new QToolButton(m_toggleBox);
    m_toggle->setObjectName(QStringLiteral("menuToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setIconSize(QSize(18, 18));
    m_toggle->setCursor(Qt::PointingHandCursor);
    tl->addWidget(m_toggle);
    m_toggleBox->setFixedSize(30, 30);
    connect(m_toggle, &QToolButton::clicked, this, &AppSideMenu::toggle);

    // The width is set before the rebuild because placeToggle, called at its end, positions by
    // width(). The rebuild must stay last: it uses every button in m_items as well as m_about and
    // m_toggle without null checks.
    setFixedWidth(expandedWidth);
    _buildMenuItems();
}

// Replaces the whole map rather than merging: an id left out of the new one goes back to its
// default.
void AppSideMenu::setItemEnabled(const QMap<QString, bool>& itemEnabled) {
    m_options.itemEnabled = itemEnabled;
    _buildMenuItems();
}

// Unknown ids count as inactive, so tap() ignores them as well.
bool AppSideMenu::isItemActive(const QString& id) const {
    return m_active.value(id, false);
}

// Returns null for an unknown id.
QPushButton* AppSideMenu::item(const QString& id) const {
    return m_items.value(id);
}

// Brings every entry and the toggle in line with the options, the connection and the expanded
// state. It can be run again at any time, as it changes the existing buttons and creates none.
void AppSideMenu::_buildMenuItems() {
    const bool connected = m_coupler.isConnected;
    for (const Entry& e : entries) {
        const QString id = QString::fromLatin1(e.id);
        // The map wins over the default: "ioCheck" is off without a value and on with true.
        // "updateFirmware" is the exception, since true in the map still ends as false while not
        // connected.
        bool active = m_options.itemEnabled.value(id, e.defaultActive);
        if (id == QLatin1String("updateFirmware") && !connected)
            active = false;
        m_active[id] = active;
        QPushButton* b = m_items.value(id);
        const QColor iconColor = active ? (e.red ? theme::red() : theme::primary()) : theme::inactive();
        b->setIcon(styledIcon(e.icon, iconColor, 22));
        b->setStyleSheet(QStringLiteral("color: %1;")
                             .arg(active ? QStringLiteral("black") : theme::css(theme::inactive())));
        // The button itself stays enabled, so an inactive entry still takes focus and shows its
        // tooltip; only its look and the check in tap() make it inactive.
        b->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
        b->setProperty("active", active);
    }
    applyLabels();
    m_about->setVisible(m_expanded);
    m_toggle->setIcon(
        icon(m_expanded ? IconKind::chevronsLeft : IconKind::chevronsRight, theme::primary(), 18));
    m_toggle->setToolTip(m_expanded ? tr("Collapse menu") : tr("Expand menu"));
    // The toggle shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    m_toggle->setAccessibleName(m_toggle->toolTip());
    placeToggle();
}

// The entries' texts: on two lines, or shortened with "…", where a label is wider than the expanded
// menu allows, the whole label then in the tooltip. Measuring loads the fonts and needs the entries' own font
// from the style sheet; both are settled when the menu is first shown, so until then the labels
// stand whole and the window is built without touching a font.
void AppSideMenu::applyLabels() {
    for (const Entry& e : entries) {
        QPushButton* b = m_items.value(QString::fromLatin1(e.id));
        const QString label = tr(e.label);
        // The room is 240 - 62 = 178 px; the 62 held back includes the 24 of side padding and the
        // 22 px icon.
        const QString shown = m_shownOnce ? menuLabelLines(label, b->fontMetrics(), expandedWidth - 62)
                                          : QStringLiteral("  ") + label;
        // Undoes the line break and the padding and compares with the label. A label split over
        // two lines still counts as whole; one that was shortened does not.
        const bool whole = QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified() == label;
        b->setText(m_expanded ? shown : QString());
        // Collapsed, the entry is only an icon, so the tooltip always carries the label then.
        b->setToolTip(m_expanded && whole ? QString() : label);
        // The entries with a shortcut name it in their tooltip.
        const QString id = QString::fromLatin1(e.id);
        const QString action =
            id == QLatin1String("exportConfig") ? QStringLiteral("export")
            : id == QLatin1String("openOfflineConfigurationFile") || id == QLatin1String("importConfig")
                ? QStringLiteral("openFile")
                : QString();
        // Runs after the general rule and overrides it, so these entries keep a tooltip even when
        // their label is fully visible.
        if (!action.isEmpty())
            b->setToolTip(withShortcut(label, action));
    }
}

void AppSideMenu::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        applyLabels();
    }
    if (m_edgeShadow) {
        // The strip is a sibling, so showing the menu does not show it; this undoes the hide() in
        // hideEvent. It is then placed again, as the menu may have moved in between.
        m_edgeShadow->show();
        placeToggle();
    }
}

// The new width comes first, as the rebuild places the toggle by it, and the callback last, so
// that its receiver finds the menu already in its new state.
void AppSideMenu::toggle() {
    m_expanded = !m_expanded;
    setFixedWidth(m_expanded ? expandedWidth : collapsedWidth);
    _buildMenuItems();
    if (m_options.onWidthChanged)
        m_options.onWidthChanged(m_expanded ? expandedWidth : collapsedWidth);
}

void AppSideMenu::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    placeToggle();
}

// The shadow and the toggle do not move along with a sibling, so they are placed again here.
void AppSideMenu::moveEvent(QMoveEvent* e) {
    QFrame::moveEvent(e);
    placeToggle();
}

void AppSideMenu::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    if (m_edgeShadow)
        m_edgeShadow->hide();
}

// Puts the shadow strip just outside the right edge and the toggle near the bottom of that edge.
// It is called from the rebuild and from the show, move and resize handlers, so it must only
// position things and not change the menu's own geometry.
void AppSideMenu::placeToggle() {
    if (m_edgeShadow) {
        QWidget* host = m_edgeShadow->parentWidget();
        // mapTo() needs a real ancestor, hence the check. The other branch adds 1 because
        // topRight() is the last pixel inside: a menu at x 0 and 240 wide gives 239 + 1 = 240, the
        // same as mapTo().
        const QPoint at = host && host->isAncestorOf(this) ? mapTo(host, QPoint(width(), 0))
                                                           : geometry().topRight() + QPoint(1, 0);
        m_edgeShadow->setGeometry(at.x(), at.y(), EdgeShadow::width, height());
        m_edgeShadow->raise();
    }
    if (!m_toggleBox)
        return;
    // Without a parent the toggle is a child of the menu and would be clipped at its edge, so it
    // stays 2 px inside: x is 240 - 30 - 2 = 208.
    if (m_toggleBox->parentWidget() == this) {
        m_toggleBox->move(width() - m_toggleBox->width() - 2, height() - 20 - m_toggleBox->height());
    } else {
        const QPoint topLeft = geometry().topLeft();
        // Overhangs the edge by 12 px: for a menu at x 0, 240 + 12 - 30 = 222 expanded and 50 + 12
        // - 30 = 32 collapsed.
        m_toggleBox->move(topLeft.x() + width() + 12 - m_toggleBox->width(),
                          topLeft.y() + height() - 20 - m_toggleBox->height());
    }
    // Raised after the shadow so that the strip does not cover the toggle.
    m_toggleBox->raise();
}

void AppSideMenu::tap(const QString& id) {
    if (!isItemActive(id))
        return;
    Tarvek& coupler = m_coupler;
    // Every callback in the options may be left empty, and calling an empty std::function throws.
    auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    if (id == QLatin1String("systemConfig")) {
        auto* page = new CouplerCfgPage(coupler, m_options.onRefresh);
        pushWired(this, page);
        QPointer<CouplerCfgPage> guard(page);
        connect(page, &CouplerCfgPage::returnHomeRequested, page, [guard] {
            if (guard)
                popToHome(guard);
        });
    } else if (id == QLatin1String("ioConfig")) {
        pushWired(this, new IoCfgPage(coupler));
    } else if (id == QLatin1String("modbusMap")) {
        pushWired(this, new MbMapPage(coupler));
    } else if (id == QLatin1String("ioCheck")) {
        // An active entry does not imply a connection: the map can switch "ioCheck" on without
        // one.
        if (coupler.isConnected)
            pushWired(this, new IoCheckPage(coupler));
        else
            showToast(this, tr("TARVEK Not Connected"), theme::red(), 3);
    } else if (id == QLatin1String("exportConfig")) {
        run(m_options.onExportConfiguration);
    } else if (id == QLatin1String("importConfig")) {
        run(m_options.onImportConfiguration);
    } else if (id == QLatin1String("compareWithFile")) {
        run(m_options.onCompareWithFile);
    } else if (id == QLatin1String("updateFirmware")) {
        // The entry was active at the last rebuild, but the connection may have dropped since, so
        // it is checked again.
        if (coupler.isConnected)
            run(m_options.onUpdateFirmware);
        else
            showToast(this, tr("TARVEK Not Connected"), theme::red(), 3);
    } else if (id == QLatin1String("createOfflineConfigurationFile")) {
        run(m_options.onCreateOfflineConfigurationFile);
    } else if (id == QLatin1String("openOfflineConfigurationFile")) {
        const AppSettings* settings = AppSettings::find(this);
        const QStringList recent =
            settings ? settings->recentFiles(AppSettings::stationFiles) : QStringList();
        // The list is offered only when there are files and a callback to open one; otherwise the
        // tap goes straight to the ordinary open action.
        if (recent.isEmpty() || !m_options.onOpenRecentFile)
            run(m_options.onOpenOfflineConfigurationFile);
        else
            showRecentFiles(recent);
    } else if (id == QLatin1String("disconnect")) {
        run(m_options.onDisconnect);
    }
}

void AppSideMenu::showRecentFiles(const QStringList& files) {
    if (m_recentMenu)
        m_recentMenu->close();
    // The popup's callbacks run later, possibly after this menu is gone, so they go through a
    // guarded pointer.
    QPointer<AppSideMenu> self(this);
    m_recentMenu = popupRecentFiles(
        item(QStringLiteral("openOfflineConfigurationFile")), AppSettings::stationFiles, files,
        [self](const QString& path) {
            if (self && self->m_options.onOpenRecentFile)
                self->m_options.onOpenRecentFile(path);
        },
        [self] {
            if (self && self->m_options.onOpenOfflineConfigurationFile)
                self->m_options.onOpenOfflineConfigurationFile();
        });
}

void AppSideMenu::openRecentFile(const QString& path) {
    // The namespace is spelled out because this member hides the free function of the same name;
    // without it the call would not find that function.
    tarvek::openRecentFile(this, AppSettings::stationFiles, path, m_options.onOpenRecentFile);
}

void AppSideMenu::_showAboutDialog() {
    auto* app = qobject_cast<MyApp*>(window());
    // In a window that is not a MyApp the cast gives null, and the dialog is made without a log
    // file.
    auto* dialog = new AboutDialog(m_options.packageInfo, window(), app ? app->logFile() : nullptr);
    // showModal does not delete the dialog, so it has to delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    runOwned(this, showModal(dialog), QStringLiteral("About failed"));
}

} // namespace tarvek
