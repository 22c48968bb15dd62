#include "ui/module_config/MyHomePage.h"

#include "common/Log.h"
#include "compare/StationCompare.h"
#include "compare/StationSource.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "ui/compare/DifferencesDialog.h"
#include "ui/device_selection/InitialMenuOptionsPage.h"
#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/io_config/SlotConfigViewWidget.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/module_config/ContainerFrame.h"
#include "ui/module_config/DeviceModuleCheck.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/module_config/ScaledView.h"
#include "ui/shell/AppSideMenu.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/system_config/CouplerCfgPage.h"
#include "ui/widgets/Assets.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/StatusDot.h"
#include "ui/shell/OwnedTask.h"

#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvek {

namespace {
constexpr int containerHeight = 500;
constexpr int appBarHeight = 56;

QString dialogFilter(const QString& ext) {
    return QStringLiteral("TARVEK configuration (*.%1)").arg(ext);
}

// The picture of a container: fits inside the container's border (up to 3 wide, top and bottom)
// with a few pixels to spare, so that the whole housing shows.
QLabel* picture(const QString& path, int w, int h, QWidget* parent) {
    h -= 12;
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("picture"));
    l->setFixedSize(w, h);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPixmap pm = loadAsset(path);
    if (pm.isNull())
        l->setPixmap(iconPixmap(IconKind::brokenImage, theme::grey(), 50));
    else
        l->setPixmap(pm.scaledToHeight(h - 8, Qt::SmoothTransformation));
    return l;
}

// The device record the factory reset dialogs take, built from the connected coupler.
DeviceInfo recordOf(const Tarvek& c) {
    DeviceInfo d;
    d.ip = c.ip;
    d.alias = c.alias.toUtf8() + QByteArray(1, '\0');
    for (const QString& part : c.mac.split(':'))
        d.mac.append(char(part.toUInt(nullptr, 16)));
    d.verMajor = c.versionMajor;
    d.verMinor = c.versionMinor;
    d.verPatch = c.versionPatch;
    d.verSuffix = c.preRelease.toUtf8();
    return d;
}

QCoro::Task<DhcpAnswer> askDhcpQuestion(QPointer<QWidget> context) {
    enum { continueDhcp = 2, staticIp = 3 };
    auto* dialog = new QuestionDialog(
        QStringLiteral("DHCP Configuration Warning"),
        QStringLiteral(
            "Device is currently configured for DHCP instead of a static IP address.\n\nThis may cause "
            "connectivity issues after device restart.\n\nWould you like to disable DHCP and configure a "
            "static IP address now?"),
        {{QStringLiteral("Continue with DHCP"), QStringLiteral("continueWithDhcpButton"), continueDhcp,
          theme::primary()},
         {QStringLiteral("Configure Static IP"), QStringLiteral("configureStaticIpButton"), staticIp,
          theme::primary(), true}},
        context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("dhcpWarningDialog"));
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

MyHomePage::MyHomePage(Tarvek& shown, QString title, QString packageInfo, QWidget* parent)
    : QWidget(parent), coupler(shown), title(std::move(title)),
      packageInfo(std::move(packageInfo)) {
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
            runOwned(self, self->openOfflineConfiguration(), QStringLiteral("Open Offline Configuration failed"));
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
                    self->rebuild();
                },
                m_content);
            lay->addWidget(m_selection, 0, Qt::AlignCenter);
        } else {
            m_content = buildModuleConfiguration();
        }
        m_content->show();
    }
    m_menu->setItemEnabled(itemEnabledFor(coupler));
    _buildFloatingActionButton();
    layoutBody();
    watchLink();
}

void MyHomePage::watchLink() {
    // A connection shown online is reported lost once: the coupler's onConnectionLost hook says
    // when (peer closed, socket error, expired request deadline); a new connection arms it again.
    if (coupler.isConnected)
        m_linkUp = true;
}

void MyHomePage::connectionLost(const QString& reason) {
    // Never from inside the link's own handlers: the disconnect below closes that link.
    QPointer<MyHomePage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, reason] {
            if (self)
                self->handleConnectionLost(reason);
        },
        Qt::QueuedConnection);
}

void MyHomePage::handleConnectionLost(const QString& reason) {
    if (!m_linkUp)
        return; // already handled, or the user disconnected first
    PageStack* stack = PageStack::of(this);
    if (stack) {
        // A firmware transfer reconnects on its own and reports its own outcome.
        for (int i = 1; i < stack->depth(); ++i)
            if (qobject_cast<UpdateFirmwarePage*>(stack->widget(i))) {
                diagLog(QStringLiteral("Connection lost during the firmware update: ") + reason);
                return;
            }
    }
    m_linkUp = false;
    diagLog(QStringLiteral("Connection lost: ") + reason);
    coupler.disconnect();
    // The station stays on screen as offline work: it can still be looked at and exported, and
    // nothing of it reaches a device until the user connects again.
    if (!coupler.slots.empty())
        coupler.context = ContextOptions::offlineMode;
    if (stack && stack->home() == this)
        stack->popToHome();
    showToast(this, QStringLiteral("Connection lost: ") + reason, theme::red(), 5);
    rebuild();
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
    if (watched == m_body && event->type() == QEvent::Resize)
        layoutBody();
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::_buildFloatingActionButton() {
    if (coupler.slots.empty() || situation() == Situation::notConfigured) {
        m_fab->hide();
        return;
    }
    if (coupler.context == ContextOptions::offlineMode) {
        m_fab->setText(QStringLiteral("  Export Configuration"));
        m_fab->setIcon(icon(IconKind::save, Qt::white, 22));
    } else {
        m_fab->setText(QStringLiteral("  Configure"));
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
    }
    layoutBody();
}

// ---- Module Configuration

QWidget* MyHomePage::buildModuleConfiguration() {
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("moduleConfiguration"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#moduleConfiguration { background: transparent; }"));
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("moduleConfigurationPage"));
    page->setStyleSheet(QStringLiteral("QWidget#moduleConfigurationPage { background: %1; }")
                            .arg(theme::css(theme::surface())));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(int(_sideMenuWidth) + 28, 22, 28, 90);
    col->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Module Configuration"), page);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 600; color: #1d2530;"));
    col->addWidget(heading);

    m_row = new QScrollArea(page);
    m_row->setObjectName(QStringLiteral("stationRow"));
    m_row->setWidgetResizable(true);
    m_row->setFrameShape(QFrame::NoFrame);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setStyleSheet(QStringLiteral(
        "QScrollArea#stationRow { background: transparent; }"
        "QScrollBar:horizontal { height: 8px; background: #dde2e8; border-radius: 4px; margin: 0; }"
        "QScrollBar::handle:horizontal { background: #8b96a5; border-radius: 4px; min-width: 40px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    auto* rowWidget = new QWidget(m_row);
    rowWidget->setObjectName(QStringLiteral("stationRowContent"));
    rowWidget->setStyleSheet(
        QStringLiteral("QWidget#stationRowContent { background: %1; }").arg(theme::css(theme::surface())));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(8, 10, 8, 22);
    row->setSpacing(18);
    row->addWidget(_buildTarvekContainer(), 0, Qt::AlignTop);
    if (coupler.slots.empty()) {
        auto* none = new QLabel(rowWidget);
        none->setObjectName(QStringLiteral("noSlots"));
        row->addWidget(none);
    }
    for (int i = 0; i < int(coupler.slots.size()); ++i)
        row->addWidget(_buildSlotContainer(i, _selectedSlotIndex == i), 0, Qt::AlignTop);
    if (coupler.context == ContextOptions::offlineMode && int(coupler.slots.size()) < Tarvek::maxSlots)
        row->addWidget(buildAddSlotTile(), 0, Qt::AlignTop);
    row->addStretch(1);
    m_row->setWidget(rowWidget);
    m_row->setFixedHeight(containerHeight + 10 + 22 + 8 + 6);
    col->addWidget(m_row);
    col->addStretch(1);
    scroll->setWidget(page);
    const int keep = m_rowScroll;
    QPointer<QScrollArea> rowGuard(m_row);
    QPointer<QWidget> expanded;
    if (_selectedSlotIndex)
        expanded =
            rowWidget->findChild<QWidget*>(QStringLiteral("slotContainer_%1").arg(*_selectedSlotIndex));
    else if (_isCouplerExpanded)
        expanded = rowWidget->findChild<QWidget*>(QStringLiteral("couplerContainer"));
    QMetaObject::invokeMethod(
        this,
        [rowGuard, keep, expanded] {
            if (!rowGuard)
                return;
            rowGuard->horizontalScrollBar()->setValue(keep);
            if (expanded) // the opened container is brought fully into view
                rowGuard->ensureWidgetVisible(expanded, 24, 0);
        },
        Qt::QueuedConnection);
    return scroll;
}

QColor MyHomePage::statusDotColor(const Tarvek& c) {
    switch (couplertexts::statusTone(c)) {
    case couplertexts::StatusTone::pending:
        return theme::orange();
    case couplertexts::StatusTone::good:
        return theme::green();
    case couplertexts::StatusTone::fault:
        return theme::red();
    case couplertexts::StatusTone::watchdog:
        return theme::purple();
    case couplertexts::StatusTone::neutral:
        break;
    }
    return theme::grey();
}

QWidget* MyHomePage::_buildTarvekContainer() {
    auto* frame = new ContainerFrame(_isCouplerExpanded);
    frame->setObjectName(QStringLiteral("couplerContainer"));
    frame->setFixedSize(_isCouplerExpanded ? 550 : 180, containerHeight);
    QPointer<MyHomePage> self(this);
    frame->onTap = [self] {
        if (self)
            self->tapCoupler();
    };
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(0);
    if (_isCouplerExpanded)
        row->setContentsMargins(5, 0, 24, 0); // room for the status dot beside the card
    row->addWidget(picture(couplerImagePath, 170, containerHeight, frame), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
    if (_isCouplerExpanded)
        row->addWidget(_buildConfigCard(), 1);
    else
        row->addStretch();
    auto* dot = new StatusDot(12, frame);
    dot->setStatus(statusDotColor(coupler), couplertexts::statusText(coupler));
    dot->move(frame->width() - dot->width() - 10, 10);
    dot->raise();
    return frame;
}

QWidget* MyHomePage::_buildConfigCard() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("configCard"));
    scroll->setFixedWidth(340);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#configCard { background: transparent; }"));
    auto* card = new QWidget(scroll);
    card->setObjectName(QStringLiteral("configCardBody"));
    card->setStyleSheet(
        QStringLiteral("QWidget#configCardBody { background: transparent; }"
                       "QLabel[rowLabel=\"true\"] { color: %1; font-size: 12px; }"
                       "QLabel[rowValue=\"true\"] { color: #1d2530; font-size: 15px; font-weight: 500; }")
            .arg(theme::css(theme::textMuted())));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(10, 14, 10, 10);
    col->setSpacing(3);
    auto* t = new QLabel(QStringLiteral("TARVEK Configuration"), card);
    t->setObjectName(QStringLiteral("cardTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                         .arg(theme::css(theme::primaryDark())));
    col->addWidget(t);
    col->addSpacing(4);
    auto tile = [&](const QString& label, const QString& value) {
        auto* box = new QWidget(card);
        box->setObjectName(QStringLiteral("row_") + label);
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(1);
        auto* l = new QLabel(label, box);
        l->setProperty("rowLabel", true);
        auto* v = new QLabel(box);
        v->setObjectName(QStringLiteral("value"));
        v->setProperty("rowValue", true);
        v->setText(v->fontMetrics().elidedText(value, Qt::ElideRight, 310));
        v->setToolTip(value);
        bl->addWidget(l);
        bl->addWidget(v);
        col->addWidget(box);
    };
    auto divider = [&] {
        auto* line = new QFrame(card);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: #dfe3e8;"));
        col->addWidget(line);
    };
    if (!coupler.isConnected) {
        // Offline work (or a lost connection): the coupler object still holds what an earlier
        // device reported, which is no fact about this station, and nothing can be sent from here.
        auto* offline = new QLabel(
            QStringLiteral(
                "No TARVEK connected.\nThe coupler's settings are shown and edited while connected."),
            card);
        offline->setObjectName(QStringLiteral("offlineNote"));
        offline->setWordWrap(true);
        offline->setStyleSheet(QStringLiteral("font-size: 14px; font-style: italic; color: #4a5563;"));
        col->addWidget(offline);
        col->addStretch();
        scroll->setWidget(card);
        return scroll;
    }
    tile(QStringLiteral("Device Alias"), coupler.alias);
    tile(QStringLiteral("IP Address"), coupler.ip);
    tile(QStringLiteral("Subnet Mask"), coupler.subnet);
    tile(QStringLiteral("Gateway"), coupler.gateway);
    tile(QStringLiteral("Port"), QString::number(coupler.port));
    divider();
    tile(QStringLiteral("MAC Address"), coupler.mac);
    divider();
    tile(QStringLiteral("Version"), couplertexts::cardVersionText(coupler));
    divider();
    tile(QStringLiteral("TCP Keepalive Interval"), couplertexts::keepaliveText(coupler));
    tile(QStringLiteral("Watchdog Timeout Behavior"), couplertexts::linkDownText(coupler.linkDownBehavior));
    col->addSpacing(6);

    auto* edit = new QPushButton(QStringLiteral("  Edit Configuration"), card);
    edit->setObjectName(QStringLiteral("editConfigurationButton"));
    edit->setIcon(icon(IconKind::settings, Qt::white, 20));
    edit->setCursor(Qt::PointingHandCursor);
    edit->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 7px 12px; font-size: 14px; font-weight: 600; }"
                       "QPushButton:hover { background: %2; }")
            .arg(theme::css(theme::primary()), theme::css(theme::primaryDark())));
    connect(edit, &QPushButton::clicked, this, &MyHomePage::_navigateToSystemConfigPage);
    col->addWidget(edit);
    if (coupler.isConnected) {
        auto* reset = new QPushButton(QStringLiteral("  Factory Reset"), card);
        reset->setObjectName(QStringLiteral("factoryResetButton"));
        reset->setIcon(icon(IconKind::warning, Qt::white, 20));
        reset->setCursor(Qt::PointingHandCursor);
        reset->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                           " padding: 7px 12px; font-size: 14px; font-weight: 600; }"
                           "QPushButton:hover { background: #b71c1c; }")
                .arg(theme::css(theme::red())));
        connect(reset, &QPushButton::clicked, this, [this] {
            runOwned(this, openFactoryReset(this, coupler, 0, recordOf(coupler)),
                     QStringLiteral("Factory Reset failed"));
        });
        col->addWidget(reset);
    }
    col->addStretch();
    scroll->setWidget(card);
    return scroll;
}

QWidget* MyHomePage::_buildSlotContainer(int index, bool selected) {
    Slot& slot = *coupler.slots[size_t(index)];
    const SlotIoCfg& cfg = slot.getSlotCfg();
    const bool analog = cfg.analogInputsBytes > 0 || cfg.analogOutputsBytes > 0;
    auto* frame = new ContainerFrame(selected);
    frame->setObjectName(QStringLiteral("slotContainer_%1").arg(index));
    frame->setFixedSize(selected ? (analog ? 500 : 400) : 150, containerHeight);
    QPointer<MyHomePage> self(this);
    frame->onTap = [self, index] {
        if (self)
            self->tapSlot(index);
    };
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(6);
    row->addWidget(picture(slot.imagePath, 140, containerHeight, frame), 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (selected) {
        if (analog) {
            // The module's own view, scaled down to the room beside the picture.
            auto* area = new ScaledView(makeSlotConfigWidget(slot.configScreen(false)), frame);
            area->setObjectName(QStringLiteral("slotConfigView"));
            auto* holder = new QWidget(frame);
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(0, 30, 0, 10);
            hl->addWidget(area);
            row->addWidget(holder, 1);
        } else {
            auto* holder = new QWidget(frame);
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(0, 160, 0, 0);
            auto* none = new QLabel(QStringLiteral("No Configuration Needed"), holder);
            none->setObjectName(QStringLiteral("noConfiguration"));
            none->setWordWrap(true);
            none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            none->setStyleSheet(QStringLiteral("font-size: 18px; font-style: italic; color: #4a5563;"));
            hl->addWidget(none);
            hl->addStretch();
            row->addWidget(holder, 1);
        }
    } else {
        row->addStretch();
    }
    if (coupler.context == ContextOptions::offlineMode) {
        auto* del = new QToolButton(frame);
        del->setObjectName(QStringLiteral("deleteSlotButton"));
        del->setToolTip(QStringLiteral("Delete slot"));
        del->setIcon(icon(IconKind::close, Qt::white, 14));
        del->setIconSize(QSize(14, 14));
        del->setFixedSize(24, 24);
        del->setCursor(Qt::PointingHandCursor);
        del->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }"
                                          "QToolButton:hover { background: #b71c1c; }")
                               .arg(theme::css(theme::red())));
        del->move(frame->width() - del->width() - 8, 8);
        connect(del, &QToolButton::clicked, this, [this, index] { _showDeleteConfirmationDialog(index); });
    }
    return frame;
}

QWidget* MyHomePage::buildAddSlotTile() {
    auto* frame = new ContainerFrame(false);
    frame->setObjectName(QStringLiteral("addSlotButton"));
    frame->setFixedSize(140, containerHeight);
    QPointer<MyHomePage> self(this);
    frame->onTap = [self] {
        if (!self)
            return;
        showMyDialog(
            self->coupler,
            [self] {
                if (self)
                    self->rebuild();
            },
            self);
    };
    auto* col = new QVBoxLayout(frame);
    col->addStretch();
    auto* plus = new QLabel(frame);
    plus->setPixmap(iconPixmap(IconKind::add, theme::primary(), 56));
    plus->setAlignment(Qt::AlignCenter);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(plus);
    auto* text = new QLabel(QStringLiteral("Add Slot"), frame);
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600; color: %1;")
                            .arg(theme::css(theme::primaryDark())));
    col->addWidget(text);
    col->addStretch();
    return frame;
}

void MyHomePage::tapCoupler() {
    _isCouplerExpanded = !_isCouplerExpanded;
    _selectedSlotIndex.reset();
    rebuild();
}

void MyHomePage::tapSlot(int index) {
    if (_selectedSlotIndex == index)
        _selectedSlotIndex.reset();
    else
        _selectedSlotIndex = index;
    _isCouplerExpanded = false;
    rebuild();
}

void MyHomePage::_showDeleteConfirmationDialog(int index) {
    if (index < 0 || index >= int(coupler.slots.size()))
        return;
    Slot* target = coupler.slots[size_t(index)].get();
    auto* dialog = new QuestionDialog(
        QStringLiteral("Confirm Deletion"),
        QStringLiteral("Are you sure you want to delete the slot \"") + target->getSlotCfg().name +
            QStringLiteral("\"?"),
        {{QStringLiteral("No"), QStringLiteral("noButton"), QDialog::Rejected, theme::primary()},
         {QStringLiteral("Yes"), QStringLiteral("yesButton"), QDialog::Accepted, theme::red()}},
        window());
    dialog->setObjectName(QStringLiteral("deleteConfirmationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MyHomePage> self(this);
    connect(dialog, &QDialog::accepted, this, [self, target] {
        if (!self)
            return;
        auto& slots = self->coupler.slots;
        for (auto it = slots.begin(); it != slots.end(); ++it)
            if (it->get() == target) {
                slots.erase(it);
                break;
            }
        // Positions follow the rack again and the register map is numbered anew, so an export after a
        // deletion describes the station as it now is.
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i]->slotCfg.slotIndex = int(i) + 1;
        self->coupler.updateMbSlotsDescriptors();
        self->_selectedSlotIndex.reset();
        self->rebuild();
    });
    runOwned(this, showModal(dialog), QStringLiteral("Delete slot failed"));
}

// ---- handlers

void MyHomePage::onDisconnect() {
    m_linkUp = false;
    coupler.slots.clear();
    if (coupler.isConnected)
        coupler.disconnect();
    _selectedSlotIndex.reset();
    _isCouplerExpanded = false;
    rebuild();
}

QCoro::Task<void> MyHomePage::_handleConfigureDevice() {
    return runConfigure(QPointer<MyHomePage>(this));
}

QCoro::Task<void> MyHomePage::runConfigure(QPointer<MyHomePage> self) {
    if (!self)
        co_return;
    Tarvek& c = self->coupler;
    NoticeSink notify = toastSink(self);
    // Nothing is written unless a coupler is connected and reports the station's modules now: a
    // station loaded from a file, or one whose module list could not be read, never reaches a device.
    QCoro::Task<DeviceModuleCheck> checking = checkDeviceModules(c);
    const DeviceModuleCheck check = co_await std::move(checking);
    if (!self)
        co_return;
    if (check.result == DeviceModuleCheck::Result::timedOut) {
        self->connectionLost(check.problem);
        co_return;
    }
    if (!check.ok()) {
        notify({check.result == DeviceModuleCheck::Result::notConnected
                    ? check.problem
                    : QStringLiteral("Configuration not sent: ") + check.problem,
                NoticeColor::red, 5});
        co_return;
    }
    QPointer<QWidget> context(self.data());
    std::function<QCoro::Task<DhcpAnswer>()> ask = [context] { return askDhcpQuestion(context); };

    // What will change: the device's configuration as it is now against the one on screen. When
    // they differ, the user sees the differences and decides; a device whose configuration cannot
    // be read (a new coupler waiting for one) is configured as before.
    if (c.isConnected) {
        Tarvek onDevice;
        onDevice.requestTimeoutMs = c.requestTimeoutMs;
        compare::StationSource source;
        source.kind = compare::StationSource::Kind::device;
        source.host = c.ip;
        source.port = c.port;
        auto reading = compare::loadStation(onDevice, source, {});
        const compare::LoadResult read = co_await reading;
        if (!self)
            co_return;
        if (read.ok) {
            const std::vector<compare::Difference> diffs = compare::compareStations(onDevice, c);
            if (!diffs.empty()) {
                auto* dialog = new DifferencesDialog({QStringLiteral("Configure: changes to write"),
                                                      QStringLiteral("On the device"), QStringLiteral("To write"),
                                                      QStringLiteral("Configure")},
                                                     diffs, self->window());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                auto shown = showModal(dialog);
                const int answer = co_await shown;
                if (!self || answer != QDialog::Accepted)
                    co_return; // nothing is written
            }
        }
    }
    // The call is its own statement: no temporaries live inside the co_await expression.
    QCoro::Task<ConfigureOutcome> flow = handleConfigureDevice(c, ask, notify);
    const ConfigureOutcome outcome = co_await std::move(flow);
    if (!self)
        co_return;
    if (outcome == ConfigureOutcome::sent)
        self->rebuild();
    else if (outcome == ConfigureOutcome::openSystemConfig)
        self->_navigateToSystemConfigPage();
}

void MyHomePage::_navigateToSystemConfigPage() {
    QPointer<MyHomePage> self(this);
    auto* page = new CouplerCfgPage(coupler, [self] {
        if (self)
            self->rebuild();
    });
    pushPage(this, page);
    QPointer<CouplerCfgPage> guard(page);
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
        showToast(this, QStringLiteral("TARVEK Not Connected"), theme::red(), 3);
        return;
    }
    QPointer<MyHomePage> self(this);
    auto* page = new UpdateFirmwarePage(coupler, [self] {
        if (self)
            self->rebuild();
    });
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
    if (!request)
        co_return;
    QCoro::Task<QString> asking = FileDialogs::saveFileName(
        self, request->title, QDir(request->initialFolder).filePath(request->suggestedName),
        dialogFilter(request->filter));
    const QString path = co_await std::move(asking);
    if (!self || path.isEmpty())
        co_return;
    exportConfiguration(
        self->coupler, [path](const SaveDialogRequest&) -> std::optional<QString> { return path; },
        toastSink(self));
}

QCoro::Task<void> MyHomePage::_handleImportConfiguration() {
    // A file is checked against the modules read from the device; with no module list there is
    // nothing to check it against (an empty list would make the file's modules the station's).
    if (!coupler.isConnected) {
        showToast(this, QStringLiteral("TARVEK Not Connected"), theme::red(), 3);
        return runImport(nullptr, false);
    }
    if (coupler.slots.empty()) {
        showToast(this, noModuleListText, theme::red(), 3);
        return runImport(nullptr, false);
    }
    return runImport(QPointer<MyHomePage>(this), false);
}

QCoro::Task<void> MyHomePage::openOfflineConfiguration() {
    return runImport(QPointer<MyHomePage>(this), true);
}

QCoro::Task<void> MyHomePage::runImport(QPointer<MyHomePage> self, bool offline) {
    if (!self)
        co_return;
    QCoro::Task<QString> asking = FileDialogs::openFileName(self, QStringLiteral("Open configuration file"),
                                                            QString(), dialogFilter(configFileFilter));
    const QString path = co_await std::move(asking);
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
        const compare::LoadResult loaded = compare::loadStationFile(fromFile, path);
        const std::vector<compare::Difference> diffs =
            loaded.ok ? compare::compareStations(self->coupler, fromFile) : std::vector<compare::Difference>{};
        if (!diffs.empty()) {
            auto* dialog = new DifferencesDialog({QStringLiteral("Import Configuration: changes"), QStringLiteral("Now"),
                                                  QFileInfo(path).fileName(), QStringLiteral("Import")},
                                                 diffs, self->window());
            dialog->setObjectName(QStringLiteral("importDifferencesDialog"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QCoro::Task<int> shown = showModal(dialog);
            const int answer = co_await std::move(shown);
            if (!self || answer != QDialog::Accepted)
                co_return; // nothing is imported
        }
    }
    const FileOpResult r = offline ? tarvek::openOfflineConfiguration(self->coupler, chosen, toastSink(self))
                                   : importConfiguration(self->coupler, chosen, toastSink(self));
    if (r == FileOpResult::done && self)
        self->rebuild();
}

QCoro::Task<QDialog*> MyHomePage::_handleCompareWithFile() {
    QPointer<MyHomePage> self(this);
    QCoro::Task<QString> asking = FileDialogs::openFileName(this, QStringLiteral("Open configuration file"),
                                                            QString(), dialogFilter(configFileFilter));
    const QString path = co_await std::move(asking);
    if (!self)
        co_return nullptr;
    if (path.isEmpty()) {
        showToast(self, QStringLiteral("No file selected"), theme::red(), 3);
        co_return nullptr;
    }
    Tarvek fromFile;
    const compare::LoadResult loaded = compare::loadStationFile(fromFile, path);
    if (!loaded.ok) {
        showToast(self, loaded.error, theme::red(), 3);
        co_return nullptr;
    }
    const QString here = self->coupler.context == ContextOptions::offlineMode
                             ? QStringLiteral("This configuration")
                             : QStringLiteral("This station (%1)").arg(self->coupler.ip);
    auto* dialog = new DifferencesDialog(
        {QStringLiteral("Compare with File"), here, QFileInfo(path).fileName(), QString()},
        compare::compareStations(self->coupler, fromFile), self->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_return dialog;
}

QCoro::Task<void> MyHomePage::createOfflineConfiguration() {
    return runCreateOffline(QPointer<MyHomePage>(this));
}

QCoro::Task<void> MyHomePage::runCreateOffline(QPointer<MyHomePage> self) {
    if (!self)
        co_return;
    QCoro::Task<bool> asking = askAddSlot(self->coupler, self);
    const bool added = co_await std::move(asking);
    if (!self)
        co_return;
    const FileOpResult r = tarvek::createOfflineConfiguration(self->coupler, [added] { return added; });
    if (r == FileOpResult::done)
        self->rebuild();
}

} // namespace tarvek
