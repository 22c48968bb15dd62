#include "ui/module_config/MyHomePage.h"

#include "coupler/Tarvek.h"
#include "ui/device_selection/InitialMenuOptionsPage.h"
#include "ui/shell/AppSideMenu.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Icons.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvek {

namespace {
constexpr int appBarHeight = 56;
} // namespace

MyHomePage::MyHomePage(Tarvek& shown, QString title, QString packageInfo, QWidget* parent)
    : QWidget(parent), coupler(shown), title(std::move(title)), packageInfo(std::move(packageInfo)) {
    setObjectName(QStringLiteral("myHomePage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#myHomePage { background: %1; }").arg(theme::css(theme::surface())));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QLabel(this->title, this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(appBarHeight);
    bar->setContentsMargins(20, 0, 0, 0);
    bar->setStyleSheet(
        QStringLiteral("QLabel#appBar { background: %1; color: white; font-size: 20px; font-weight: 600; }")
            .arg(theme::css(theme::primary())));
    col->addWidget(bar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("homeBody"));
    m_body->installEventFilter(this);
    col->addWidget(m_body, 1);

    AppSideMenu::Options o;
    o.packageInfo = this->packageInfo;
    QPointer<MyHomePage> self(this);
    o.onDisconnect = [self] {
        if (self)
            self->onDisconnect();
    };
    o.onExportConfiguration = [self] {
        if (self)
            runOwned(self, self->_handleExportConfiguration(), QStringLiteral("Export Configuration failed"));
    };
    o.onImportConfiguration = [self] {
        if (self)
            runOwned(self, self->_handleImportConfiguration(), QStringLiteral("Import Configuration failed"));
    };
    o.onCompareWithFile = [self] {
        if (self)
            runOwned(self, self->_handleCompareWithFile(), QStringLiteral("Compare with File failed"));
    };
    o.onUpdateFirmware = [self] {
        if (self)
            self->_handleUpdateFirmware();
    };
    o.onRefresh = [self] {
        if (self)
            self->rebuild();
    };
    o.onCreateOfflineConfigurationFile = [self] {
        if (self)
            runOwned(self, self->createOfflineConfiguration(),
                     QStringLiteral("Create Offline Configuration failed"));
    };
    o.onOpenOfflineConfigurationFile = [self] {
        if (self)
            runOwned(self, self->openOfflineConfiguration(),
                     QStringLiteral("Open Offline Configuration failed"));
    };
    o.onOpenRecentFile = [self](const QString& path) {
        if (self)
            runOwned(self, self->openOfflineConfiguration(path),
                     QStringLiteral("Open Offline Configuration failed"));
    };
    o.itemEnabled = itemEnabledFor(coupler);
    o.onWidthChanged = [self](double w) {
        if (self)
            self->_handleSideMenuWidthChange(w);
    };
    m_menu = new AppSideMenu(coupler, std::move(o), m_body);

    m_fab = new QPushButton(m_body);
    m_fab->setProperty(floatingActionProperty, true);
    m_fab->setObjectName(QStringLiteral("floatingActionButton"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(22, 22));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton#floatingActionButton { background: %1; color: white; border: none;"
                       " border-radius: 26px; padding: 0 26px; font-size: 16px; font-weight: 600; }"
                       "QPushButton#floatingActionButton:hover { background: %2; }")
            .arg(theme::css(theme::primary()), theme::css(theme::primaryDark())));
    m_fab->setFixedHeight(52);
    connect(m_fab, &QPushButton::clicked, this, [this] {
        if (coupler.context == ContextOptions::offlineMode)
            runOwned(this, _handleExportConfiguration(), QStringLiteral("Export Configuration failed"));
        else
            runOwned(this, _handleConfigureDevice(), QStringLiteral("Configure failed"));
    });

    rebuild();

    // The coupler tells whoever shows it when its open connection is lost; this page does.
    coupler.onConnectionLost = [self](const QString& reason) {
        if (self)
            self->connectionLost(reason);
    };
}

MyHomePage::~MyHomePage() = default;

QMap<QString, bool> MyHomePage::itemEnabledFor(const Tarvek& c) {
    const bool connected = c.isConnected;
    const bool hasSlots = !c.slots.empty();
    return {
        {QStringLiteral("disconnect"), connected || hasSlots},
        {QStringLiteral("exportConfig"), hasSlots},
        {QStringLiteral("importConfig"), connected},
        {QStringLiteral("compareWithFile"), connected || hasSlots},
        {QStringLiteral("updateFirmware"), connected},
        {QStringLiteral("modbusMap"), connected || hasSlots},
        {QStringLiteral("systemConfig"), connected},
        {QStringLiteral("ioConfig"), connected},
        {QStringLiteral("ioCheck"), connected && c.context == ContextOptions::onlineMode},
        {QStringLiteral("createOfflineConfigurationFile"), !connected},
        {QStringLiteral("openOfflineConfigurationFile"), !connected},
    };
}

MyHomePage::Situation MyHomePage::situation() const {
    if (!coupler.isConnected && coupler.slots.empty())
        return Situation::notConfigured;
    if (!coupler.isConnected && coupler.context == ContextOptions::offlineMode)
        return Situation::offline;
    return Situation::online;
}

void MyHomePage::rebuild() {
    if (_selectedSlotIndex && *_selectedSlotIndex >= int(coupler.slots.size()))
        _selectedSlotIndex.reset();
    if (m_row)
        m_rowScroll = m_row->horizontalScrollBar()->value();
    const bool selection = situation() == Situation::notConfigured;
    // The keyboard stays on the same card or frame when the station row is rebuilt.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && m_content && m_content->isAncestorOf(f))
        focused = f->objectName();
    if (!(selection && m_selection && m_content == m_selection->parentWidget())) {
        if (m_content) {
            m_content->hide();
            m_content->setParent(nullptr); // gone from the page at once, deleted once its events are done
            m_content->deleteLater();
        }
        m_row = nullptr;
        m_selection = nullptr;
        if (selection) {
            // The device selection screen, centred in a plain frame.
            m_content = new QWidget(m_body);
            m_content->setObjectName(QStringLiteral("deviceSelectionFrame"));
            auto* lay = new QVBoxLayout(m_content);
            lay->setContentsMargins(24, 20, 24, 20);
            QPointer<MyHomePage> self(this);
            m_selection = new InitialMenuOptionsPage(
                coupler,
                [self] {
                    if (!self)
                        return;
                    if (self->coupler.isConnected)
                        self->coupler.context = ContextOptions::onlineMode;
                    self->m_stationFile.clear();
                    self->m_offlineFrom.clear();
                    self->rebuild();
                },
                m_content);
            lay->addWidget(m_selection, 0, Qt::AlignCenter);
        } else {
            m_content = buildModuleConfiguration();
        }
        m_content->show();
    }
    showStationHeader();
    m_menu->setItemEnabled(itemEnabledFor(coupler));
    _buildFloatingActionButton();
    layoutBody();
    watchLink();
    if (!focused.isEmpty() && m_content && !m_content->isAncestorOf(QApplication::focusWidget()))
        if (auto* same = m_content->findChild<QWidget*>(focused); same && same->focusPolicy() != Qt::NoFocus)
            same->setFocus(Qt::OtherFocusReason);
}

void MyHomePage::layoutBody() {
    const QRect r = m_body->rect();
    if (m_content) {
        // Device selection sits centred right of the menu; the module row is inset by the menu width.
        m_content->setGeometry(r);
        if (m_content->layout() && m_selection)
            m_content->layout()->setContentsMargins(int(_sideMenuWidth) + 24, 20, 24, 20);
    }
    m_menu->setGeometry(0, 0, m_menu->width(), r.height());
    m_menu->raise();
    if (auto* toggle = m_body->findChild<QFrame*>(QStringLiteral("menuToggleBox"))) {
        toggle->move(m_menu->width() + 12 - toggle->width(), r.height() - 20 - toggle->height());
        toggle->raise();
    }
    if (m_fab->isVisible()) {
        m_fab->adjustSize();
        m_fab->move(r.width() - m_fab->width() - 28, r.height() - m_fab->height() - 28);
        m_fab->raise();
    }
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && event->type() == QEvent::Resize) {
        // Taller room, taller containers: the station row is built again at the new size.
        auto* row = m_content && !m_selection
                        ? m_content->findChild<QWidget*>(QStringLiteral("couplerContainer"))
                        : nullptr;
        if (row && row->height() != containerHeightFor(m_body->height())) {
            _handleSideMenuWidthChange(_sideMenuWidth);
            return QWidget::eventFilter(watched, event);
        }
        layoutBody();
    }
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::_buildFloatingActionButton() {
    if (coupler.slots.empty() || situation() == Situation::notConfigured) {
        m_fab->hide();
        return;
    }
    if (coupler.context == ContextOptions::offlineMode) {
        m_fab->setText(tr("  Export Configuration"));
        m_fab->setIcon(icon(IconKind::save, Qt::white, 22));
    } else {
        m_fab->setText(tr("  Configure"));
        m_fab->setIcon(icon(IconKind::send, Qt::white, 22));
    }
    m_fab->show();
}

void MyHomePage::_handleSideMenuWidthChange(double width) {
    _sideMenuWidth = width;
    if (m_content && !m_selection) {
        m_rowScroll = m_row ? m_row->horizontalScrollBar()->value() : 0;
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = buildModuleConfiguration();
        m_content->show();
        showStationHeader();
    }
    layoutBody();
}

} // namespace tarvek
