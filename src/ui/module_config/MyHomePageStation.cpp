// The home page's station row: the coupler container with its status dot and configuration card,
// the slot containers, the Add Slot tile and the taps on them.

#include "ui/module_config/MyHomePage.h"

#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/io_config/SlotConfigViewWidget.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/module_config/ContainerFrame.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/module_config/ScaledView.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/widgets/Assets.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/StatusDot.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvek {

namespace {
// The containers' height: 500 at the smallest window, growing with the room below the heading on
// larger screens (set when the row is built); widths grow in proportion.
constexpr int baseContainerHeight = 500;
// Shared by the helpers and container builders below. buildModuleConfiguration sets it before it
// builds the first container; a container built earlier would keep the previous height and no
// longer match the row.
int containerHeight = baseContainerHeight;
// Takes a width meant for the base height. At a height of 750 a width of 180 becomes 180 * 750 /
// 500 = 270. The multiplication has to come first: in integers 750 / 500 alone is 1, and nothing
// would grow.
int scaled(int width) {
    return width * containerHeight / baseContainerHeight;
}

// The picture of a container: fits inside the container's border (up to 3 wide, top and bottom)
// with a few pixels to spare, so that the whole housing shows.
// The coupler picture with its PWR and RUN lamps grey (no device behind the station on screen).
QPixmap withLampsOff(QPixmap pm) {
    // Where the picture (340 × 1000) draws them: circles of radius 12 at x 250, y 222 and 272.
    const double sx = pm.width() / 340.0, sy = pm.height() / 1000.0;
    // The pixmap came in by value and detaches when painted on, so other copies of the asset keep
    // their lit lamps.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8a, 0x94, 0xa3), 2 * sx));
    p.setBrush(QColor(0xcf, 0xd4, 0xda));
    // Drawn with radius 13 over lamps of radius 12, so that no lit rim shows through. In a picture
    // of 170 × 500 both factors are 0.5, and the upper lamp is covered at x 125, y 111 with radius
    // 6.5.
    for (const int y : {222, 272})
        p.drawEllipse(QPointF(250 * sx, y * sy), 13 * sx, 13 * sy);
    return pm;
}

QLabel* picture(const QString& path, int w, int h, QWidget* parent, bool lampsOff = false) {
    // For a container 500 high the label gets 488 and the picture 480, which leaves 4 above and
    // below it. The coupler's picture, 340 × 1000, is then about 163 wide and fits its label of
    // 170.
    h -= 12;
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("picture"));
    l->setFixedSize(w, h);
    l->setAlignment(Qt::AlignCenter);
    // Clicks on the picture have to reach the container frame, whose onTap opens and closes it.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setProperty("lampsOff", lampsOff);
    QPixmap pm = loadAsset(path);
    // A missing asset must not reach the painter; it stays null and is shown as the broken image
    // icon below.
    if (lampsOff && !pm.isNull())
        pm = withLampsOff(pm);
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
    // The alias is stored as UTF-8 bytes with a closing zero, so "AB" takes three bytes.
    d.alias = c.alias.toUtf8() + QByteArray(1, '\0');
    // Each part between colons is read as hexadecimal and added as one byte: "0A" gives 10. A part
    // that is not a number gives 0, so an empty address yields a single zero byte and not an empty
    // array.
    for (const QString& part : c.mac.split(':'))
        d.mac.append(char(part.toUInt(nullptr, 16)));
    d.verMajor = c.versionMajor;
    d.verMinor = c.versionMinor;
    d.verPatch = c.versionPatch;
    d.verSuffix = c.preRelease.toUtf8();
    return d;
}
} // namespace

// Builds the whole content anew from the coupler, the selection and the expanded flag. Nothing is
// updated in place, which is why the tap handlers change those fields and then call rebuild().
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
    // Has to come before the containers are built further down, since they take their height and,
    // through scaled(), their widths from it.
    containerHeight = containerHeightFor(m_body->height());
    auto* col = new QVBoxLayout(page);
    // The left margin starts beyond the side menu, so that the heading and the row are not covered
    // by it.
    col->setContentsMargins(int(_sideMenuWidth) + 28, 22, 28, 90);
    col->setSpacing(16);
    auto* heading = new QLabel(tr("Module Configuration"), page);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 600; color: #1d2530;"));
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(18);
    headingRow->addWidget(heading);
    // Which coupler the station is, and whether it is online, at all times.
    auto* station = new QLabel(page);
    // The label gets no text here. showStationHeader looks it up by this name and fills it in, so
    // the two names must stay the same or the header remains blank.
    station->setObjectName(QStringLiteral("stationHeader"));
    station->setTextInteractionFlags(Qt::TextSelectableByMouse);
    station->setStyleSheet(QStringLiteral("font-size: 17px; color: #1d2530;"));
    headingRow->addWidget(station, 0, Qt::AlignBottom);
    headingRow->addStretch(1);
    col->addLayout(headingRow);

    m_row = new QScrollArea(page);
    m_row->setObjectName(QStringLiteral("stationRow"));
    m_row->setWidgetResizable(true);
    m_row->setFrameShape(QFrame::NoFrame);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    // An empty selection compares unequal to any index, so with nothing selected all the slots are
    // built closed.
    for (int i = 0; i < int(coupler.slots.size()); ++i)
        row->addWidget(_buildSlotContainer(i, _selectedSlotIndex == i), 0, Qt::AlignTop);
    // Modules can be added by hand offline only; online the row shows the coupler's list. At
    // maxSlots the tile disappears, so a full station offers no further slot.
    if (coupler.context == ContextOptions::offlineMode && int(coupler.slots.size()) < Tarvek::maxSlots)
        row->addWidget(buildAddSlotTile(), 0, Qt::AlignTop);
    row->addStretch(1);
    m_row->setWidget(rowWidget);
    // The container height plus the row layout's margins (10 and 22), the scroll bar (8) and 6 to
    // spare: 546 for containers of 500. The vertical scroll bar is off, so a change to those
    // margins has to be made here too or the containers are cut off.
    m_row->setFixedHeight(containerHeight + 10 + 22 + 8 + 6);
    col->addWidget(m_row);
    col->addStretch(1);
    scroll->setWidget(page);
    // Copied into the queued call below, which puts the new row back at the scroll position the
    // user had.
    const int keep = m_rowScroll;
    QPointer<QScrollArea> rowGuard(m_row);
    QPointer<QWidget> expanded;
    // One container at most is open, because tapCoupler and tapSlot each clear the other's state.
    if (_selectedSlotIndex)
        expanded =
            rowWidget->findChild<QWidget*>(QStringLiteral("slotContainer_%1").arg(*_selectedSlotIndex));
    else if (_isCouplerExpanded)
        expanded = rowWidget->findChild<QWidget*>(QStringLiteral("couplerContainer"));
    // Queued, because the new row has not been laid out yet: its scroll bar has no range, and a
    // value set now would be cut down to it. If another rebuild replaces the row before the call
    // runs, the guard is null and nothing happens.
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

// An online station with the alias "Press" reads "Press · its IP · Online", with the file name
// added after an export. Once that connection is lost it reads "Press · its IP · Offline · " and
// the file name or "not saved".
QString MyHomePage::stationHeaderText() const {
    const QString dot = QStringLiteral(" \u00b7 ");
    if (coupler.isConnected && coupler.context != ContextOptions::offlineMode) {
        QString text = (coupler.alias.isEmpty() ? tr("(no alias)") : coupler.alias) + dot + coupler.ip + dot +
                       tr("Online");
        if (!m_stationFile.isEmpty())
            text += dot + tr("exported to %1").arg(QFileInfo(m_stationFile).fileName());
        return text;
    }
    // m_offlineFrom is set when a connection is lost. It is empty for a station opened from a file
    // or created offline, whose text then starts with "Offline".
    QString text = m_offlineFrom.isEmpty() ? QString() : m_offlineFrom + dot;
    text += tr("Offline") + dot +
            (m_stationFile.isEmpty() ? tr("not saved") : QFileInfo(m_stationFile).fileName());
    return text;
}

// Refreshes the header label alone, so that an export can update it without rebuilding the row.
// Does nothing while there is no content or no label in it.
void MyHomePage::showStationHeader() {
    auto* label = m_content ? m_content->findChild<QLabel*>(QStringLiteral("stationHeader")) : nullptr;
    if (!label)
        return;
    const bool online = coupler.isConnected && coupler.context != ContextOptions::offlineMode;
    const QString text = stationHeaderText();
    const QColor tone = online ? theme::green() : theme::grey();
    // The alias and the file name are free text shown in a rich text label, so they are escaped; a
    // less-than sign in them would otherwise be read as markup. Both arguments go into one arg()
    // call, which leaves a "%1" inside the text as it is.
    label->setText(QStringLiteral("<span style=\"color: %1;\">\u25cf</span> %2")
                       .arg(theme::css(tone), text.toHtmlEscaped()));
    label->setToolTip(m_stationFile.isEmpty() ? QString() : QDir::toNativeSeparators(m_stationFile));
    // Screen readers get the plain text, without the coloured dot and its markup.
    label->setAccessibleName(text);
}

// A body of 1000 gives 750 / 20 = 37 steps, so 740. Anything up to 769 gives 500, also a body
// below 250, where the room is negative; from 1110 on the result stays at 860.
int MyHomePage::containerHeightFor(int bodyHeight) {
    // The heading, the row's margins and scroll bar and the floating button take about 250 px;
    // steps of 20 px, so that a window being resized rebuilds the row only now and then.
    const int room = (bodyHeight - 250) / 20 * 20;
    return std::clamp(room, baseContainerHeight, 860);
}

// The switch has no default, so that a compiler can warn when a tone is added without a colour.
// Neutral leaves the switch and ends up grey.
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

// Builds the coupler's container, closed with just the picture or open with the configuration card
// beside it. A tap flips the flag and rebuilds, so the frame itself never changes its width.
QWidget* MyHomePage::_buildTarvekContainer() {
    auto* frame = new ContainerFrame(_isCouplerExpanded);
    frame->setObjectName(QStringLiteral("couplerContainer"));
    // At a height of 500 this is 180 closed and 550 open; at 750 it is 270 and 825. The size also
    // has to be set before the status dot is placed from frame->width() below.
    frame->setFixedSize(scaled(_isCouplerExpanded ? 550 : 180), containerHeight);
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
    // The same condition as in the header text: an offline station has no device behind it, so its
    // lamps are drawn grey even if the coupler object still counts as connected.
    const bool online = coupler.isConnected && coupler.context != ContextOptions::offlineMode;
    row->addWidget(picture(couplerImagePath, scaled(170), containerHeight, frame, !online), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
    if (_isCouplerExpanded)
        row->addWidget(_buildConfigCard(), 1);
    else
        row->addStretch();
    auto* dot = new StatusDot(12, frame);
    dot->setStatus(statusDotColor(coupler), translated("couplertexts", couplertexts::statusText(coupler)));
    // The dot lies outside the layout and is placed by hand in the top right corner. It is then
    // raised, since the picture or the card could otherwise cover it.
    dot->move(frame->width() - dot->width() - 10, 10);
    dot->raise();
    return frame;
}

// Built without a parent; adding it to the container's row layout hands it to the frame. There are
// two ways out, one for an offline note and one for the full card, and both must call setWidget,
// or the scroll area stays empty.
QWidget* MyHomePage::_buildConfigCard() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("configCard"));
    scroll->setFixedWidth(scaled(340));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#configCard { background: transparent; }"));
    auto* card = new QWidget(scroll);
    card->setObjectName(QStringLiteral("configCardBody"));
    // The rows are styled through the rowLabel and rowValue properties that the tile helper sets,
    // so a label added without one of them gets no row style.
    card->setStyleSheet(
        QStringLiteral("QWidget#configCardBody { background: transparent; }"
                       "QLabel[rowLabel=\"true\"] { color: %1; font-size: 12px; }"
                       "QLabel[rowValue=\"true\"] { color: #1d2530; font-size: 15px; font-weight: 500; }")
            .arg(theme::css(theme::textMuted())));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(10, 14, 10, 10);
    col->setSpacing(3);
    auto* t = new QLabel(tr("TARVEK Configuration"), card);
    t->setObjectName(QStringLiteral("cardTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                         .arg(theme::css(theme::primaryDark())));
    col->addWidget(t);
    col->addSpacing(4);
    // Adds one labelled value to the end of the column, so the order of the calls below is the
    // order on the card.
    auto tile = [&](const QString& label, const QString& value) {
        auto* box = new QWidget(card);
        // The name is made from the translated label, so it changes with the language.
        box->setObjectName(QStringLiteral("row_") + label);
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(1);
        auto* l = new QLabel(label, box);
        l->setProperty("rowLabel", true);
        auto* v = new QLabel(box);
        v->setObjectName(QStringLiteral("value"));
        v->setProperty("rowValue", true);
        // Values are cut to 310 pixels with an ellipsis, which keeps a long alias from widening
        // the card; the tooltip holds the full text.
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
            tr("No TARVEK connected.\nThe coupler's settings are shown and edited while connected."), card);
        offline->setObjectName(QStringLiteral("offlineNote"));
        offline->setWordWrap(true);
        offline->setStyleSheet(QStringLiteral("font-size: 14px; font-style: italic; color: #4a5563;"));
        col->addWidget(offline);
        col->addStretch();
        scroll->setWidget(card);
        return scroll;
    }
    tile(tr("Device Alias"), coupler.alias);
    tile(tr("IP Address"), coupler.ip);
    tile(tr("Subnet Mask"), coupler.subnet);
    tile(tr("Gateway"), coupler.gateway);
    tile(tr("Port"), QString::number(coupler.port));
    divider();
    tile(tr("MAC Address"), coupler.mac);
    divider();
    tile(tr("Version"), couplertexts::cardVersionText(coupler));
    divider();
    // Whole seconds, rounded down: 2500 ms is shown as 2, and anything below 1000 ms as 0.
    const int keepaliveSeconds = coupler.connectionTimeoutMs / 1000;
    // The number goes in as the %n count and not through arg(), so that the translation can choose
    // the right plural form.
    tile(tr("TCP Keepalive Interval"),
         QCoreApplication::translate("couplertexts", "%n seconds", nullptr, keepaliveSeconds));
    tile(tr("Watchdog Timeout Behavior"),
         translated("couplertexts", couplertexts::linkDownText(coupler.linkDownBehavior)));
    col->addSpacing(6);

    // The card's two actions: a filled button with a white icon, darker when hovered.
    const auto actionButton = [card](const QString& text, const char* name, IconKind kind, const QColor& fill,
                                     const QString& hoverFill) {
        auto* b = new QPushButton(QStringLiteral("  ") + text, card);
        b->setObjectName(QLatin1String(name));
        b->setIcon(icon(kind, Qt::white, 20));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                           " padding: 7px 12px; font-size: 14px; font-weight: 600; }"
                           "QPushButton:hover { background: %2; }")
                .arg(theme::css(fill), hoverFill));
        return b;
    };
    auto* edit = actionButton(tr("Edit Configuration"), "editConfigurationButton", IconKind::settings,
                              theme::primary(), theme::css(theme::primaryDark()));
    connect(edit, &QPushButton::clicked, this, &MyHomePage::_navigateToSystemConfigPage);
    col->addWidget(edit);
    if (coupler.isConnected) {
        auto* reset = actionButton(tr("Factory Reset"), "factoryResetButton", IconKind::warning, theme::red(),
                                   QStringLiteral("#b71c1c"));
        // The device record is made at the click and not when the card is built, so it holds what
        // the coupler reports at that moment.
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

// Expects an index within coupler.slots and does not check it; the loop that builds the row
// guarantees it. The tap and the delete button keep the index, not the slot, so the row has to be
// rebuilt whenever the slots change.
QWidget* MyHomePage::_buildSlotContainer(int index, bool selected) {
    Slot& slot = *coupler.slots[size_t(index)];
    const SlotIoCfg& cfg = slot.getSlotCfg();
    // Any analog bytes, in or out, mean that the module has settings to show. This decides both
    // the width of the open container and what stands beside the picture.
    const bool analog = cfg.analogInputsBytes > 0 || cfg.analogOutputsBytes > 0;
    auto* frame = new ContainerFrame(selected);
    frame->setObjectName(QStringLiteral("slotContainer_%1").arg(index));
    // Base widths are 150 closed, 400 open with just a note and 500 open with the analog view. At
    // a height of 750 they become 225, 600 and 750.
    frame->setFixedSize(scaled(selected ? (analog ? 500 : 400) : 150), containerHeight);
    QPointer<MyHomePage> self(this);
    frame->onTap = [self, index] {
        if (self)
            self->tapSlot(index);
    };
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(6);
    row->addWidget(picture(slot.imagePath, scaled(140), containerHeight, frame), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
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
            auto* none = new QLabel(tr("No Configuration Needed"), holder);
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
    // Like the Add Slot tile, deleting is offered offline only: the list of a connected station
    // comes from the device.
    if (coupler.context == ContextOptions::offlineMode) {
        auto* del = new QToolButton(frame);
        del->setObjectName(QStringLiteral("deleteSlotButton"));
        del->setToolTip(tr("Delete slot"));
        del->setIcon(icon(IconKind::close, Qt::white, 14));
        del->setIconSize(QSize(14, 14));
        del->setFixedSize(24, 24);
        del->setCursor(Qt::PointingHandCursor);
        del->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }"
                                          "QToolButton:hover { background: #b71c1c; }")
                               .arg(theme::css(theme::red())));
        // Placed by hand in the top right corner, outside the layout, which works because the
        // frame got its fixed size above.
        del->move(frame->width() - del->width() - 8, 8);
        // Passes on the position; _showDeleteConfirmationDialog checks it against the slots when
        // the button is clicked.
        connect(del, &QToolButton::clicked, this, [this, index] { _showDeleteConfirmationDialog(index); });
    }
    return frame;
}

// The tile is a container frame that is never selected. Its tap opens the dialog for adding a
// slot, and the callback rebuilds the row, which shows the new module and leaves the tile out once
// the station is full.
QWidget* MyHomePage::buildAddSlotTile() {
    auto* frame = new ContainerFrame(false);
    frame->setObjectName(QStringLiteral("addSlotButton"));
    frame->setFixedSize(scaled(140), containerHeight);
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
    // As with the pictures, the icon and the text below let clicks through to the frame, which is
    // what reacts to the tap.
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(plus);
    auto* text = new QLabel(tr("Add Slot"), frame);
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

// Tapping slot 2 opens it, tapping it again closes it, and tapping slot 4 instead moves the
// selection there. The coupler is closed in each case, so that two containers are never open
// together.
void MyHomePage::tapSlot(int index) {
    if (_selectedSlotIndex == index)
        _selectedSlotIndex.reset();
    else
        _selectedSlotIndex = index;
    _isCouplerExpanded = false;
    rebuild();
}

// Asks first and deletes in the handler of the accepted signal, so "No" and closing the dialog
// leave the station as it is.
void MyHomePage::_showDeleteConfirmationDialog(int index) {
    if (index < 0 || index >= int(coupler.slots.size()))
        return;
    // Keeps the slot itself and not its index, because positions may shift while the dialog is
    // open. The handler below just compares this pointer and does not read through it, so a slot
    // that has gone in the meantime is simply not found.
    Slot* target = coupler.slots[size_t(index)].get();
    auto* dialog = new QuestionDialog(
        tr("Confirm Deletion"),
        tr("Are you sure you want to delete the slot \"%1\"?").arg(target->getSlotCfg().name),
        {{tr("No"), QStringLiteral("noButton"), QDialog::Rejected, theme::primary()},
         {tr("Yes"), QStringLiteral("yesButton"), QDialog::Accepted, theme::red()}},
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
                // Erasing invalidates the iterator, so the loop must be left right after it.
                slots.erase(it);
                break;
            }
        // Positions follow the rack again and the register map is numbered anew, so an export after a
        // deletion describes the station as it now is.
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i]->slotCfg.slotIndex = int(i) + 1;
        // Called after the loop above, so that it works on the new positions: with the second of
        // four modules deleted, those numbered 1, 3 and 4 are 1, 2 and 3 by now.
        self->coupler.updateMbSlotsDescriptors();
        // The slots behind the deleted one have moved up, so an old selection could open a
        // neighbour: after deleting index 1, index 2 is the module that was at index 3.
        self->_selectedSlotIndex.reset();
        self->rebuild();
    });
    // The dialog's result is not used here, as the accepted handler does the work; runOwned takes
    // over the task and the text to report if it fails.
    runOwned(this, showModal(dialog), QStringLiteral("Delete slot failed"));
}

} // namespace tarvek
