/*
 * Builds the start screen and runs what happens on it: scanning for couplers, listing them,
 * connecting by address, choosing devices for a firmware update and waiting for an updated coupler
 * to return. A scan is a coroutine that ends in showDevices, which stores the sorted result,
 * redraws the list and checks for the awaited coupler; that check may plan the next scan. _devices
 * and _isScanning decide what rebuildDeviceList draws. Resizes of the window arrive in
 * followWindow, which restyles the texts when the scale changes and then fits the list box.
 */
#include "ui/device_selection/InitialMenuOptionsPage.h"

#include "firmware/FirmwareImage.h"

#include "common/DeviceTexts.h"
#include "common/Errors.h"
#include "coupler/Tarvek.h"
#include "ui/device_selection/DeviceCard.h"
#include "ui/device_selection/DeviceText.h"
#include "ui/firmware/FleetFirmwareDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/Keyboard.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/shell/WindowSeams.h"
#include "ui/widgets/Assets.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/Spinner.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

namespace tarvek {

namespace {
// A function of the scale, like the other styles here, because applyTextScale sets it again when
// the window changes size. A scale of 1.25 gives 14 * 1.25 = 17.5, rounded to 18 px.
QString connectButtonStyle(double textScale) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                          " padding: 18px 12px; font-size: %2px; font-weight: 600; }"
                          "QPushButton:hover { background: #256b29; }")
        .arg(theme::css(theme::green()))
        .arg(scaledSize(14, textScale, 17, 22));
}

QPushButton* connectButton(double textScale, QWidget* parent) {
    auto* b =
        new QPushButton(QCoreApplication::translate("tarvek::InitialMenuOptionsPage", "Connect"), parent);
    b->setIcon(icon(IconKind::link, Qt::white, 26));
    b->setIconSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(connectButtonStyle(textScale));
    return b;
}

QString fieldLabelStyle(double s) {
    return QStringLiteral("font-size: %1px; color: %2;")
        .arg(scaledSize(12, s, 12, 16))
        .arg(theme::css(theme::primaryDark()));
}

QString ipFieldStyle(double s) {
    return QStringLiteral("QLineEdit { background: white; border: 1px solid #8aa4c8; border-radius: 6px;"
                          " padding: 9px 10px; font-size: %1px; }"
                          "QLineEdit:focus { border: 2px solid %2; }")
        .arg(scaledSize(14, s, 16, 20))
        .arg(theme::css(theme::primary()));
}

// The reply timeout's text size. No style sheet: a style sheet frame on a spin box takes its arrows
// away; the style draws frame, arrows and focus ring (in the highlight colour) itself.
void setTimeoutFieldSize(QWidget* field, double s) {
    QFont f = field->font();
    f.setPixelSize(scaledSize(14, s, 16, 20));
    field->setFont(f);
    // At scale 1 the text is 16 px, so the field is at least 38 px high and 80 px wide.
    field->setMinimumHeight(scaledSize(14, s, 16, 20) + 22);
    field->setMinimumWidth(scaledSize(14, s, 16, 20) * 5);
}

QString scanButtonStyle(double s) {
    return QStringLiteral("QPushButton { background: #cfe2fb; color: black; border: 1px solid #a9c6ee;"
                          " border-radius: 8px; padding: 10px 26px; font-size: %1px; font-weight: 600; }"
                          "QPushButton:hover { background: #bcd6fa; }")
        .arg(scaledSize(14, s, 16, 20));
}

// The dotted address as one number for ordering; addresses that do not parse go last.
quint64 addressKey(const QString& ip) {
    // Comparing numbers puts a last part of 10 after 9, where comparing text would put it first.
    // The parts 1, 2, 3 and 4 give ((1 * 256 + 2) * 256 + 3) * 256 + 4 = 16909060.
    const QStringList parts = ip.trimmed().split(QLatin1Char('.'));
    // Four octets fill 32 bits at most, so the largest 64-bit value lies behind each real address.
    if (parts.size() != 4)
        return std::numeric_limits<quint64>::max();
    quint64 key = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        // toUInt fails on an empty or negative part; the limit of 255 keeps one part from spilling
        // into the next.
        if (!ok || octet > 255)
            return std::numeric_limits<quint64>::max();
        key = key * 256 + octet;
    }
    return key;
}
} // namespace

void discardWidget(QWidget* w) {
    // Hidden at once, deleted from the event loop. The hide matters: a deferred delete posted
    // before the application's event loop starts waits until that loop returns (Qt 6.4), and the
    // first screen's replaced buttons stayed drawn (and clickable) under the new ones until the
    // screen went.
    w->hide();
    w->deleteLater();
}

// Builds the lasting widgets once. Later only the content of the lookup pair and of the device
// list is replaced; the others are restyled through the pointers kept here. The end of the
// constructor has a fixed order: field texts, then the change signal, then the drawing, then the
// timer for the first scan.
InitialMenuOptionsPage::InitialMenuOptionsPage(Tarvek& coupler, std::function<void()> onConnected,
                                               QWidget* parent)
    : QWidget(parent), m_coupler(coupler), onConnected(std::move(onConnected)) {
    setObjectName(QStringLiteral("initialMenuOptionsPage"));
    // The scale follows the window on every resize (applyTextScale); this is the first guess.
    m_textScale = textScaleFor(window() && window() != this ? window()->width() : 1400);
    const double s = m_textScale;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("selectionBox"));
    box->setMaximumWidth(1200);
    box->setStyleSheet(QStringLiteral(
        "QFrame#selectionBox { background: white; border: 1px solid #222; border-radius: 12px; }"));
    outer->addWidget(box, 0, Qt::AlignHCenter);
    m_selectionBox = box;

    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(36, 18, 36, 24);
    col->setSpacing(14);

    // 1. the maker's logo
    auto* logo = new QLabel(box);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    // The picture stored at the shown size needs no scaling; on a high-density screen (or without
    // it) the large one is scaled down.
    QPixmap pm = qApp->devicePixelRatio() <= 1.0 ? loadAsset(logoShownImagePath) : QPixmap();
    if (pm.size() != logoShownSize) {
        pm = loadAsset(logoImagePath);
        if (!pm.isNull())
            pm = pm.scaled(logoShownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!pm.isNull())
        logo->setPixmap(pm);
    col->addWidget(logo, 0, Qt::AlignHCenter);

    // 2. the manual connection card
    auto* manual = new QFrame(box);
    manual->setObjectName(QStringLiteral("manualCard"));
    manual->setStyleSheet(
        QStringLiteral(
            "QFrame#manualCard { background: %1; border: 1px solid #c7d9f2; border-radius: 10px; }")
            .arg(theme::css(theme::primaryLight())));
    auto* mrow = new QHBoxLayout(manual);
    mrow->setContentsMargins(20, 14, 20, 14);
    mrow->setSpacing(16);
    auto* netIcon = new QLabel(manual);
    netIcon->setPixmap(iconPixmap(IconKind::network, theme::primaryDark(), 32));
    mrow->addWidget(netIcon);
    auto* fieldBox = new QWidget(manual);
    auto* fcol = new QVBoxLayout(fieldBox);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(3);
    auto* fieldLabel = new QLabel(tr("Manual IP Address Connection"), fieldBox);
    fieldLabel->setStyleSheet(fieldLabelStyle(s));
    m_fieldLabel = fieldLabel;
    fcol->addWidget(fieldLabel);
    _ipController = new QLineEdit(fieldBox);
    _ipController->setObjectName(QStringLiteral("manualIpField"));
    _ipController->setAccessibleName(tr("Manual IP Address Connection"));
    _ipController->setAccessibleDescription(tr("The coupler's IPv4 address; Enter connects to it"));
    _ipController->setMaxLength(16);
    _ipController->setMaximumWidth(300);
    _ipController->setMinimumWidth(240);
    _ipController->setStyleSheet(ipFieldStyle(s));
    // Enter in the field connects, as the button beside it does.
    connect(_ipController, &QLineEdit::returnPressed, this, [this] { startConnect(std::nullopt); });
    fcol->addWidget(_ipController);
    mrow->addWidget(fieldBox);
    auto* manualConnect = connectButton(s, manual);
    manualConnect->setObjectName(QStringLiteral("manualConnectButton"));
    manualConnect->setAccessibleName(tr("Connect to the address typed"));
    connect(manualConnect, &QPushButton::clicked, this, [this] { startConnect(std::nullopt); });
    m_manualConnect = manualConnect;
    mrow->addWidget(manualConnect, 0, Qt::AlignBottom);
    // How long every request may wait for its reply before the link is given up (all connects).
    auto* timeoutBox = new QWidget(manual);
    auto* tcol = new QVBoxLayout(timeoutBox);
    tcol->setContentsMargins(0, 0, 0, 0);
    tcol->setSpacing(3);
    auto* timeoutLabel = new QLabel(tr("Reply Timeout"), timeoutBox);
    timeoutLabel->setStyleSheet(fieldLabelStyle(s));
    m_timeoutLabel = timeoutLabel;
    tcol->addWidget(timeoutLabel);
    auto* timeout = new QSpinBox(timeoutBox);
    timeout->setObjectName(QStringLiteral("requestTimeoutField"));
    timeout->setAccessibleName(tr("Reply Timeout"));
    timeout->setRange(1, 60);
    timeout->setSuffix(QStringLiteral(" s"));
    timeout->setToolTip(tr("A request without a reply after this time ends the connection"));
    // Whole seconds only: 2500 ms shows as 2, and 500 ms would be 0 and is raised to 1. Set before
    // valueChanged is connected, so that building the screen neither changes the coupler's timeout
    // nor writes the settings.
    timeout->setValue(std::clamp(coupler.requestTimeoutMs / 1000, 1, 60));
    setTimeoutFieldSize(timeout, s);
    m_timeoutField = timeout;
    timeout->installEventFilter(this);
    connect(timeout, &QSpinBox::valueChanged, this, [this](int seconds) {
        // Runs for the user's changes and also for the value that showEvent recalls. Returning to
        // the default returns the status query to its own limit as well.
        m_coupler.requestTimeoutMs = seconds * 1000;
        // A Reply Timeout the user chose also bounds the status query; the default keeps
        // the query's own limit.
        m_coupler.statusLimitMs = m_coupler.requestTimeoutMs == Tarvek::defaultRequestTimeoutMs
                                      ? Tarvek::defaultStatusLimitMs
                                      : m_coupler.requestTimeoutMs;
        if (AppSettings* settings = AppSettings::find(this))
            settings->setReplyTimeoutSeconds(seconds);
    });
    tcol->addWidget(timeout);
    mrow->addWidget(timeoutBox, 0, Qt::AlignBottom);
    mrow->addStretch();
    m_lookupPair = new QWidget(manual);
    m_lookupPair->setObjectName(QStringLiteral("lookupPair"));
    m_lookupLayout = new QHBoxLayout(m_lookupPair);
    m_lookupLayout->setContentsMargins(0, 0, 0, 0);
    m_lookupLayout->setSpacing(8);
    mrow->addWidget(m_lookupPair, 0, Qt::AlignVCenter);
    col->addWidget(manual);

    // 3. the device list
    auto* listBox = new QFrame(box);
    listBox->setObjectName(QStringLiteral("deviceListBox"));
    listBox->setStyleSheet(
        QStringLiteral(
            "QFrame#deviceListBox { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(theme::css(theme::border())));
    listBox->setMinimumSize(400, 250);
    auto* lcol = new QVBoxLayout(listBox);
    lcol->setContentsMargins(2, 2, 2, 2);
    m_listScroll = new QScrollArea(listBox);
    m_listScroll->setObjectName(QStringLiteral("deviceList"));
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    // The bar is always there, so the cards keep their width when the list grows past the box.
    // Sideways there is no scrolling: the content takes the width of the view, and a long alias or
    // status on a card is elided.
    m_listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget(m_listScroll);
    m_listContent->setObjectName(QStringLiteral("deviceListContent"));
    m_listContent->setStyleSheet(QStringLiteral("QWidget#deviceListContent { background: white; }"));
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(12, 12, 12, 12);
    m_listLayout->setSpacing(10);
    m_listScroll->setWidget(m_listContent);
    lcol->addWidget(m_listScroll);
    // After a firmware update: whether the coupler answers again, and with which version.
    m_restartNote = new QLabel(box);
    m_restartNote->setObjectName(QStringLiteral("restartNote"));
    m_restartNote->setWordWrap(true);
    m_restartNote->hide();
    col->addWidget(m_restartNote);
    col->addWidget(listBox, 1);

    // 4. "Scan for Devices"
    auto* scanButton = new QPushButton(tr("Scan for Devices"), box);
    scanButton->setObjectName(QStringLiteral("scanButton"));
    scanButton->setIcon(icon(IconKind::sensors, QColor(0x1d, 0x25, 0x30), 24));
    scanButton->setIconSize(QSize(22, 22));
    scanButton->setCursor(Qt::PointingHandCursor);
    scanButton->setStyleSheet(scanButtonStyle(s));
    scanButton->setToolTip(withShortcut(tr("Scan for Devices"), QStringLiteral("scan")));
    m_scanButton = scanButton;
    connect(scanButton, &QPushButton::clicked, this, &InitialMenuOptionsPage::scan);
    col->addWidget(scanButton, 0, Qt::AlignHCenter);

    // Start: the coupler's address in the field, its port for the next connect, the first scan.
    _ipController->setText(coupler.ip);
    _portController = QString::number(coupler.port);
    // Connected after the field has its start text, so that filling it does not count as typing.
    connect(_ipController, &QLineEdit::textChanged, this, &InitialMenuOptionsPage::onIpTextChanged);
    rebuildLookupPair();
    // Set before the list is drawn: with no devices yet, it shows the search message and not "No
    // device found", although the scan itself starts later.
    _isScanning = true;
    rebuildDeviceList();
    // The first scan begins once the screen has been drawn: the window is on screen before any
    // socket is opened (and before the network code is touched at all). A screen that is not
    // drawn in time, in a hidden or minimised window, scans when the latest timer fires.
    m_firstScanPending = true;
    // The page is the timer's context, so the call lapses if the page is destroyed first. If the
    // scan has begun by then, startFirstScan finds the flag down and does nothing.
    QTimer::singleShot(WindowSeams::timingsFor(this).firstScanLatestMs, this,
                       &InitialMenuOptionsPage::startFirstScan);
}

// Queues the scan and does not start it here, so the paint finishes first. Further paints may
// queue more calls before the first one runs; the flag lets only one through.
void InitialMenuOptionsPage::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (m_firstScanPending)
        QTimer::singleShot(0, this, &InitialMenuOptionsPage::startFirstScan);
}

void InitialMenuOptionsPage::startFirstScan() {
    if (!m_firstScanPending)
        return;
    m_firstScanPending = false;
    runOwned(this, runScan(QPointer<InitialMenuOptionsPage>(this)),
             QStringLiteral("Scan for Devices failed"));
}

InitialMenuOptionsPage::~InitialMenuOptionsPage() = default;

void InitialMenuOptionsPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    followWindow();
}

void InitialMenuOptionsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The reply timeout and the address typed by hand last time, once the screen belongs to a
    // window that remembers them.
    if (!m_recalledAddress) {
        // Done on the first showing only; a later one would overwrite what the user has typed or
        // chosen since.
        m_recalledAddress = true;
        // The keyboard starts in the address field.
        _ipController->setFocus(Qt::OtherFocusReason);
        if (const AppSettings* settings = AppSettings::find(this)) {
            // The recalled value goes through the spin box: when it differs from the one shown,
            // valueChanged carries it to the coupler.
            if (auto* timeout = qobject_cast<QSpinBox*>(m_timeoutField))
                timeout->setValue(settings->replyTimeoutSeconds(timeout->value()));
            if (_ipController->text().isEmpty())
                _ipController->setText(settings->manualAddress());
        }
    }
    // The screen may stand centred at its own size, so it watches the window's size itself.
    if (QWidget* w = window(); w != this && w != m_watchedWindow) {
        // The page can be moved into another window, and the old one must then stop reporting its
        // sizes here. A page that is its own window needs no filter, since resizeEvent covers it.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
    followWindow();
}

bool InitialMenuOptionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        followWindow();
    // Only a plain Tab with devices listed is taken over; with an empty list the first layout item
    // holds the message and has no Connect. Returning true ends the event, so the usual focus step
    // does not move the focus again.
    if (watched == m_timeoutField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !_devices.empty()) {
        // From the reply timeout straight to the first card's Connect.
        if (QWidget* firstRow = m_listLayout->itemAt(0) ? m_listLayout->itemAt(0)->widget() : nullptr)
            if (auto* connect = firstRow->findChild<QPushButton*>(QStringLiteral("connectButton"))) {
                connect->setFocus(Qt::TabFocusReason);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void InitialMenuOptionsPage::followWindow() {
    // Between widths of 1120 and 2100 px the scale follows the window; outside it stays at 0.8 or
    // 1.5. The comparison matters because applyTextScale redraws the whole list.
    const double scale = textScaleFor(window() != this ? window()->width() : width());
    if (scale != m_textScale)
        applyTextScale(scale);
    fitListBox();
}

void InitialMenuOptionsPage::fitListBox() {
    // The list box follows the window: 35 % of its height, 70 % of its width (at least 400 x 250),
    // but never wider than the white box around it (at most 1200 wide, inner margins 36 + 36).
    auto* listBox = findChild<QFrame*>(QStringLiteral("deviceListBox"));
    if (!listBox)
        return;
    QWidget* w = window();
    // The room the screen may take: its parent's inside (the screen itself may stand centred).
    int room = width();
    if (QWidget* p = parentWidget()) {
        const QMargins m = p->layout() ? p->layout()->contentsMargins() : QMargins();
        room = p->width() - m.left() - m.right();
    }
    // Take a window of 2000 x 1000 whose parent is as wide and has no margins: inner is 1200 - 72
    // = 1128 and 70 % would be 1400, so the box becomes 1128 wide and 350 high. At 1000 wide, 70 %
    // is 700 and fits within 928.
    const int inner = std::min(room, m_selectionBox ? m_selectionBox->maximumWidth() : room) - 72;
    const int wide = std::max(400, std::min(int(w->width() * 0.7), inner));
    listBox->setFixedSize(wide, std::max(250, int(w->height() * 0.35)));
}

void InitialMenuOptionsPage::applyTextScale(double scale) {
    m_textScale = scale;
    m_fieldLabel->setStyleSheet(fieldLabelStyle(scale));
    m_timeoutLabel->setStyleSheet(fieldLabelStyle(scale));
    _ipController->setStyleSheet(ipFieldStyle(scale));
    setTimeoutFieldSize(m_timeoutField, scale);
    m_manualConnect->setStyleSheet(connectButtonStyle(scale));
    m_scanButton->setStyleSheet(scanButtonStyle(scale));
    if (!_isLookingUp)
        rebuildLookupPair();
    // Cards take their text size when they are built, so a new scale means new cards. The ticks
    // survive, because rebuildDeviceList restores them from m_selectedDevices.
    rebuildDeviceList();
}

// Gives the devices new numbers from 0 in address order; the cards show these plus 1. The pointers
// refer to found and serve only inside this call, while the result holds copies.
DiscoveryResult InitialMenuOptionsPage::inAddressOrder(const DiscoveryResult& found) {
    std::vector<const DeviceInfo*> order;
    for (const auto& [number, device] : found)
        order.push_back(&device);
    // Stable, so devices with equal keys, among them those whose address does not parse, keep the
    // order they had in found.
    std::stable_sort(order.begin(), order.end(), [](const DeviceInfo* a, const DeviceInfo* b) {
        return addressKey(a->ip) < addressKey(b->ip);
    });
    DiscoveryResult out;
    int number = 0;
    for (const DeviceInfo* d : order)
        out.emplace(number++, *d);
    return out;
}

void InitialMenuOptionsPage::onIpTextChanged(const QString& text) {
    // A looked-up device belongs to the address in the field and goes as soon as the text differs.
    // A click on a card can change the text as well and then passes through here.
    if (_lookedUpDevice && _lookedUpDevice->ip != text) {
        _lookedUpDevice.reset();
        rebuildLookupPair();
    }
}

void InitialMenuOptionsPage::scan() {
    m_firstScanPending = false; // a press before the first scan began takes its place
    _isScanning = true;
    // Emptied so that the list shows the search message. The rescans of checkAwaitedRestart leave
    // the cards standing instead. m_selectedDevices is untouched, so devices found again are still
    // ticked.
    _devices.clear();
    rebuildDeviceList();
    runOwned(this, runScan(QPointer<InitialMenuOptionsPage>(this)),
             QStringLiteral("Scan for Devices failed"));
}

// Takes a QPointer because the page may be destroyed while the scan is awaited, so it is tested
// again after the await. A failed scan shows its error and goes on with an empty result;
// showDevices then still ends the scanning state, and the list does not go on searching.
QCoro::Task<void> InitialMenuOptionsPage::runScan(QPointer<InitialMenuOptionsPage> self) {
    DiscoveryResult result;
    try {
        // The call is its own statement: no temporaries live inside the co_await expression.
        QCoro::Task<DiscoveryResult> scan =
            sendAndListenMulticast(std::nullopt, WindowSeams::timingsFor(self).discovery);
        result = co_await std::move(scan);
    } catch (const std::exception& e) {
        if (self)
            showToast(self, errorText(e), theme::red(), 3);
    }
    if (!self)
        co_return;
    self->showDevices(result);
}

void InitialMenuOptionsPage::showDevices(const DiscoveryResult& found) {
    // State first, drawing second: with _isScanning still set, an empty result would be drawn as a
    // search in progress. The restart check comes last because it reads the new _devices.
    _devices = inAddressOrder(found);
    _isScanning = false;
    ++m_scansFinished;
    rebuildDeviceList();
    checkAwaitedRestart();
}

void InitialMenuOptionsPage::awaitRestart(const QString& mac, const QString& alias,
                                          const QString& expectedVersion) {
    const int waitMs = WindowSeams::timingsFor(this).restartWaitMs;
    m_awaited = AwaitedRestart{mac, alias, expectedVersion, QDeadlineTimer(waitMs), waitMs};
    showRestartNote(tr("Waiting for %1 to restart with %2 and answer discovery…").arg(alias, expectedVersion),
                    theme::textMuted());
    // A scan under way ends in showDevices, which makes the check itself.
    if (!_isScanning)
        checkAwaitedRestart();
}

QString InitialMenuOptionsPage::restartNote() const {
    // isHidden asks whether the note itself is hidden; isVisible would also be false while the
    // window is not on screen.
    return m_restartNote->isHidden() ? QString() : m_restartNote->text();
}

void InitialMenuOptionsPage::showRestartNote(const QString& text, const QColor& color) {
    m_restartNote->setText(text);
    m_restartNote->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(theme::css(color)));
    m_restartNote->show();
}

// Has three outcomes: the coupler is back, the time is up, or another scan is planned. That scan
// ends in showDevices, which calls this again, and so the waiting goes round until one of the
// first two applies.
void InitialMenuOptionsPage::checkAwaitedRestart() {
    if (!m_awaited)
        return;
    // A copy, since m_awaited is reset before the messages are put together from it.
    const AwaitedRestart awaited = *m_awaited;
    for (const auto& [number, device] : _devices) {
        // The coupler is recognised by its MAC address, as its IP address may be another one after
        // the restart. Upper and lower case in the text do not matter.
        if (device.macText().compare(awaited.mac, Qt::CaseInsensitive) != 0)
            continue;
        const QString reported = FirmwareVersion::text(device.verMajor, device.verMinor, device.verPatch,
                                                       device.suffixText().trimmed());
        m_awaited.reset();
        if (reported == awaited.version)
            showRestartNote(
                tr("%1 answers again and reports %2: the update took.").arg(awaited.alias, reported),
                theme::green());
        else
            showRestartNote(
                tr("%1 answers again but reports %2, not %3.").arg(awaited.alias, reported, awaited.version),
                theme::red());
        return;
    }
    // Tested after the list, so a coupler found by the last scan counts even when the time has
    // just run out.
    if (awaited.deadline.hasExpired()) {
        m_awaited.reset();
        showRestartNote(tr("%1 has not answered discovery within %2 s after the update.")
                            .arg(awaited.alias)
                            .arg(awaited.waitMs / 1000),
                        theme::red());
        return;
    }
    // Not back yet: another scan after a pause, the list kept on screen meanwhile.
    QPointer<InitialMenuOptionsPage> self(this);
    // When the pause is over things may have changed: a scan begun by the user meanwhile is left
    // to do the check at its end, and without an awaited coupler there is nothing to do.
    QTimer::singleShot(WindowSeams::timingsFor(this).rescanPauseMs, this, [self] {
        if (!self || !self->m_awaited || self->_isScanning)
            return;
        self->_isScanning = true;
        if (self->_devices.empty())
            self->rebuildDeviceList();
        runOwned(self, runScan(self), QStringLiteral("Scan for Devices failed"));
    });
}

void InitialMenuOptionsPage::rebuildDeviceList() {
    // A layout item taken out belongs to the caller, so it is deleted here; its widget is a
    // separate object and goes through discardWidget. The stretch at the end is an item without a
    // widget.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (item->widget())
            discardWidget(item->widget());
        delete item;
    }
    if (_devices.empty()) {
        auto* holder = new QWidget(m_listContent);
        auto* hcol = new QVBoxLayout(holder);
        hcol->setAlignment(Qt::AlignCenter);
        hcol->setSpacing(14);
        auto* text = new QLabel(holder);
        text->setObjectName(QStringLiteral("listMessage"));
        text->setAlignment(Qt::AlignCenter);
        if (_isScanning) {
            text->setText(tr("Searching for devices on the network..."));
            text->setStyleSheet(QStringLiteral("font-size: 18px; font-style: italic; color: %1;")
                                    .arg(theme::css(theme::textMuted())));
            hcol->addWidget(text);
            hcol->addWidget(new Spinner(40, holder), 0, Qt::AlignHCenter);
        } else {
            text->setText(tr("No device found"));
            text->setStyleSheet(QStringLiteral("font-size: 18px; color: #1d2530;"));
            hcol->addWidget(text);
        }
        m_listLayout->addWidget(holder, 1);
        return;
    }
    DeviceCard::Actions actions;
    QPointer<InitialMenuOptionsPage> self(this);
    actions.connect = [self](const QString& ip) {
        if (self)
            self->startConnect(ip);
    };
    actions.factoryReset = [self](int entry, const DeviceInfo& d) {
        if (self)
            self->openFactoryResetFor(entry, d);
    };
    for (const auto& [number, device] : _devices) {
        // A check box beside each card chooses the devices of "Update Firmware on Selected…".
        auto* row = new QWidget(m_listContent);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        // The key is address and port, not the number in the list, because numbers are given anew
        // with each scan. selectedDevices and openFleetFirmware build it the same way; all three
        // must agree.
        const QString key = QStringLiteral("%1:%2").arg(device.ip).arg(device.portNumber());
        auto* tick = new QCheckBox(row);
        tick->setObjectName(QStringLiteral("selectDevice_%1").arg(number));
        tick->setToolTip(tr("Select for \"Update Firmware on Selected\u2026\""));
        tick->setAccessibleName(tr("Select %1, %2 for \"Update Firmware on Selected\u2026\"")
                                    .arg(_extractAlias(device), device.ip));
        // Ticked before toggled is connected, so restoring a choice does not count as making one.
        tick->setChecked(m_selectedDevices.contains(key));
        connect(tick, &QCheckBox::toggled, this, [this, key](bool on) { setDeviceSelected(key, on); });
        rl->addWidget(tick);
        rl->addWidget(new DeviceCard(number, device, m_textScale, _ipController, actions, row), 1);
        m_listLayout->addWidget(row);
    }
    m_updateSelected = new QPushButton(tr("Update Firmware on Selected\u2026"), m_listContent);
    m_updateSelected->setObjectName(QStringLiteral("updateSelectedButton"));
    m_updateSelected->setEnabled(!selectedDevices().isEmpty());
    connect(m_updateSelected, &QPushButton::clicked, this, [this] { openFleetFirmware(); });
    m_listLayout->addWidget(m_updateSelected, 0, Qt::AlignLeft);
    m_listLayout->addStretch(1);
    // Tab from the address field: its Connect, the reply timeout, then the first card's Connect
    // (the step from the reply timeout is taken in eventFilter).
    setTabOrder(_ipController, m_manualConnect);
    setTabOrder(m_manualConnect, m_timeoutField);
}

// Keys come in list order, not in the order of ticking. A ticked device that a scan no longer
// finds is left out, yet its key stays stored and counts again once the device returns. Two
// devices with the same address and port give one key.
QStringList InitialMenuOptionsPage::selectedDevices() const {
    // Only devices still in the list count.
    QStringList out;
    for (const auto& [number, device] : _devices) {
        const QString key = QStringLiteral("%1:%2").arg(device.ip).arg(device.portNumber());
        if (m_selectedDevices.contains(key) && !out.contains(key))
            out << key;
    }
    return out;
}

void InitialMenuOptionsPage::setDeviceSelected(const QString& key, bool on) {
    m_selectedDevices.removeAll(key);
    if (on)
        m_selectedDevices << key;
    // Asks selectedDevices() and not the stored keys: keys of devices that are gone must not
    // enable the button.
    if (m_updateSelected)
        m_updateSelected->setEnabled(!selectedDevices().isEmpty());
}

// Returns null when nothing is selected. The dialog opens without blocking and deletes itself on
// closing, so the returned pointer must not be used after that.
QDialog* InitialMenuOptionsPage::openFleetFirmware() {
    const QStringList keys = selectedDevices();
    if (keys.isEmpty())
        return nullptr;
    std::vector<fleet::Target> targets;
    for (const auto& [number, device] : _devices) {
        const QString key = QStringLiteral("%1:%2").arg(device.ip).arg(device.portNumber());
        if (!keys.contains(key))
            continue;
        fleet::Target t;
        t.host = device.ip;
        t.port = device.portNumber();
        t.alias = device.aliasText();
        t.version =
            devicetexts::releaseText(device.verMajor, device.verMinor, device.verPatch, device.suffixText());
        targets.push_back(t);
    }
    // Devices sharing a key have each been added above, so the list goes through withoutDuplicates
    // first.
    auto* dialog = new FleetFirmwareDialog(fleet::withoutDuplicates(targets), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

} // namespace tarvek
