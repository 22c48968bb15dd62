/*
 * Builds the card and passes on what the user does with it. The constructor takes the texts from
 * the device and the sizes from the text scale, so a change of either needs a new card. Connect
 * and Factory Reset call the functions handed over in Actions, while Identify is left to its own
 * button. A click or a confirming key on the card itself goes through mousePressEvent, which
 * writes into an address field handed in from outside. Hovering only changes the shadow created in
 * the constructor.
 */
#include "ui/device_selection/DeviceCard.h"

#include "ui/device_selection/DeviceText.h"
#include "ui/shell/Theme.h"
#include "ui/widgets/BlinkLedButton.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/StatusDot.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace tarvek {

namespace {
// A one-line label that gives way when the card is narrow: it shows as much of its text as fits,
// ending in "…", and the whole text as its tooltip. The buttons beside it keep their room.
class ElidedLabel : public QLabel {
public:
    // The Ignored policy lets the layout squeeze the label below its size hint, down to 60 px. The
    // parameter has been moved from by now, so the body reads m_full.
    ElidedLabel(QString text, QWidget* parent) : QLabel(parent), m_full(std::move(text)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(60);
        setToolTip(m_full);
        QLabel::setText(m_full);
    }
    QString fullText() const { return m_full; }
    // Measured on the whole text. The inherited hint follows the shortened text on display, so a
    // label once cut would keep asking for too little room.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_full) + 4, QLabel::sizeHint().height()};
    }

protected:
    // Shortens from m_full each time, not from the text on display, so that the cut part comes
    // back when the card widens.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        QLabel::setText(
            fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width())));
    }

private:
    QString m_full;
};
} // namespace

// No status at all gives "Unknown" and no dot; a code that is not known still gets a grey dot and
// "Unknown Status" from deviceStatusLook.
QWidget* DeviceCard::_buildStatusIndicator(const DeviceInfo& record, double textScale, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("statusIndicator"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QString name = tr("Unknown");
    if (record.status) {
        const StatusLook look = deviceStatusLook(*record.status);
        auto* dot = new StatusDot(scaledSize(12, textScale, 10, 15), box);
        dot->setStatus(look.color, look.name);
        row->addWidget(dot);
        name = look.name;
    }
    auto* text = new ElidedLabel(name, box);
    text->setObjectName(QStringLiteral("statusText"));
    row->addWidget(text, 1);
    return box;
}

DeviceCard::DeviceCard(int entryNumber, DeviceInfo device, double textScale, QLineEdit* ipController,
                       Actions actions, QWidget* parent)
    : QFrame(parent), m_entryNumber(entryNumber), m_device(std::move(device)), m_ipController(ipController) {
    setObjectName(QStringLiteral("deviceCard"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The lower limit dominates: 14 * 1.0 = 14 is raised to 18, and only a scale of 1.25 or more
    // reaches 18 by itself; 1.5 gives 21.
    const int textPx = scaledSize(14, textScale, 18, 22);
    setStyleSheet(
        QStringLiteral("QFrame#deviceCard { background: white; border: 1px solid %1; border-radius: 8px; }"
                       "QFrame#deviceCard QLabel { font-size: %2px; color: #1d2530; }"
                       "QFrame#deviceCard QLabel#numberLabel { font-weight: 700; color: %3; }")
            .arg(theme::css(theme::border()))
            .arg(textPx)
            .arg(theme::css(theme::primaryDark())));
    // These resting values are repeated in setHovered for the pointer leaving the card, so the two
    // places must change together. setGraphicsEffect hands the effect to the card, which deletes
    // it.
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(0, 1);
    m_shadow->setColor(QColor(0, 0, 0, 60));
    m_shadow->setBlurRadius(6);
    setGraphicsEffect(m_shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 12, 10);
    row->setSpacing(18);
    // Entries count from 0, the user from 1: entry 0 is shown as "1.".
    auto* number = new QLabel(QString::number(entryNumber + 1) + QStringLiteral("."), this);
    number->setObjectName(QStringLiteral("numberLabel"));
    number->setFixedWidth(34);
    row->addWidget(number);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(28);
    facts->setVerticalSpacing(4);
    auto* ip = new QLabel(tr("IP: ") + (m_device.ip.isEmpty() ? tr("N/A") : m_device.ip), this);
    ip->setObjectName(QStringLiteral("ipLabel"));
    auto* alias = new ElidedLabel(tr("Alias: ") + _extractAlias(m_device), this);
    alias->setObjectName(QStringLiteral("aliasLabel"));
    auto* version = new QLabel(tr("Version: ") + _extractVersion(m_device), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    auto* statusBox = new QWidget(this);
    auto* statusRow = new QHBoxLayout(statusBox);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusRow->addWidget(new QLabel(tr("Status: "), statusBox));
    statusRow->addWidget(_buildStatusIndicator(m_device, textScale, statusBox), 1);
    ip->setMinimumWidth(std::min(230, ip->sizeHint().width()));
    facts->addWidget(ip, 0, 0);
    facts->addWidget(alias, 0, 1);
    facts->addWidget(version, 1, 0);
    facts->addWidget(statusBox, 1, 1);
    facts->setColumnStretch(1, 1);
    row->addLayout(facts, 1);

    auto* connectButton = new QPushButton(tr("Connect"), this);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setIcon(icon(IconKind::link, Qt::white, 26));
    connectButton->setIconSize(QSize(22, 22));
    connectButton->setCursor(Qt::PointingHandCursor);
    connectButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 10px 14px; font-size: %2px; font-weight: 600; }"
                       "QPushButton:hover { background: #256b29; }")
            .arg(theme::css(theme::green()))
            .arg(scaledSize(14, textScale, 17, 22)));
    const QString address = m_device.ip;
    // What a screen reader says: which coupler each control acts on.
    const QString who = QStringLiteral("%1, %2").arg(_extractAlias(m_device), address);
    setAccessibleName(who);
    connectButton->setAccessibleName(tr("Connect to %1").arg(who));
    connectButton->setAccessibleDescription(tr("Reads the station of this coupler and shows it"));
    // The functions and the address are captured by value, so a click needs nothing from whoever
    // built the card. An empty function is skipped, since calling it would throw.
    connect(connectButton, &QPushButton::clicked, this, [actions, address] {
        if (actions.connect)
            actions.connect(address);
    });
    row->addWidget(connectButton);

    auto* identify = new BlinkLedButton(m_device.mac, tr("Identify"), 1.2 * textScale, this);
    identify->setAccessibleName(tr("Identify %1").arg(who));
    identify->setAccessibleDescription(tr("Blinks the coupler's LED"));
    row->addWidget(identify);

    auto* reset = new QToolButton(this);
    reset->setObjectName(QStringLiteral("factoryResetButton"));
    reset->setToolTip(tr("Factory Reset"));
    reset->setAccessibleName(tr("Factory reset %1").arg(who));
    reset->setIcon(icon(IconKind::warning, theme::red(), 26));
    reset->setIconSize(QSize(26, 26));
    reset->setAutoRaise(true);
    reset->setCursor(Qt::PointingHandCursor);
    connect(reset, &QToolButton::clicked, this, [this, actions] {
        if (actions.factoryReset)
            actions.factoryReset(m_entryNumber, m_device);
    });
    row->addWidget(reset);
}

void DeviceCard::setHovered(bool on) {
    _isHovered = on;
    // Raised while the pointer is over the card.
    m_shadow->setBlurRadius(on ? 18 : 6);
    m_shadow->setOffset(0, on ? 4 : 1);
    m_shadow->setColor(QColor(0, 0, 0, on ? 80 : 60));
}

void DeviceCard::enterEvent(QEnterEvent*) {
    setHovered(true);
}
// Moving onto a button inside the card is not a leave, so the card stays raised over its own
// controls.
void DeviceCard::leaveEvent(QEvent*) {
    setHovered(false);
}

void DeviceCard::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    // Holding the key down acts once: repeats go on to QFrame. The null event is allowed because
    // mousePressEvent does not touch its argument; if that changes, an event has to be built here.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && !e->isAutoRepeat()) {
        mousePressEvent(nullptr);
        return;
    }
    QFrame::keyPressEvent(e);
}

void DeviceCard::mousePressEvent(QMouseEvent*) {
    // Presses on the buttons are taken by the buttons and do not arrive here. The card also works
    // without a field. Setting a different text emits textChanged, which lets the page drop a
    // looked-up device with another address.
    if (m_ipController) {
        m_ipController->setText(m_device.ip);
        m_ipController->setCursorPosition(m_ipController->text().size());
    }
}

} // namespace tarvek
