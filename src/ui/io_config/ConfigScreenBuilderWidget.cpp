/*
 * Builds a module's configuration form from a builder description: option lists, channel check
 * boxes and, where the module has them, a range list per channel. build() creates the widgets
 * once, and rebuild() then sets them from the builder's data. Each user action follows the same
 * path: change the data, call rebuild(), then let changed() report all three parts to onChanged.
 * The widgets are therefore never the source of truth, which matters because one click can alter
 * several channels.
 */
#include "ui/io_config/ConfigScreenBuilderWidget.h"

#include "common/Log.h"
#include "ui/io_config/IoConfigRules.h"
#include "ui/shell/Language.h"
#include "ui/system_config/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvek {

// The row order is the order on screen, and a row's index is also its index in optionBoxes. The
// first text is the key for finding the option's table and storing the choice, so it has to stay
// the untranslated name. QT_TRANSLATE_NOOP only marks a text for translation and leaves it in
// English; the log prefixes are not marked, so the log stays in English.
const ConfigScreenBuilderWidget::OptionRow ConfigScreenBuilderWidget::optionRows[5] = {
    {QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Burnout Detection"),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Burnout Detection: "),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Select Burnout Detection:"),
     "Burnout type changed to "},
    {QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Temperature Unit"),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Temperature Unit: "),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Select temperature unit:"),
     "Temperature unit changed to "},
    {QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Range"),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Range: "),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Select the range:"), "Range changed to "},
    {QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Digital Filter"),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Digital Filter: "),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Select the digital filter:"),
     "Digital filter changed to "},
    {QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Float Behavior"),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Float Behavior: "),
     QT_TRANSLATE_NOOP("tarvek::ConfigScreenBuilderWidget", "Select the float behavior:"),
     "Float behavior changed to "},
};

namespace {
// An option's English text (the choice the module keeps); the list shows it translated.
constexpr int englishRole = Qt::UserRole + 1;

const char* const comboStyle =
    "QComboBox { border: 1px solid #9e9e9e; border-radius: 4px; padding: 4px 8px; background: white; "
    "font-size: 13px; min-height: 22px; }"
    "QComboBox:focus { border-color: #1f5fbf; }";

// Shows `label` in the list: "" stands for the first entry, an absent entry for the hint.
void showChoice(QComboBox* box, const QString* label) {
    // The index is set from stored data here, not by the user, so the box stays silent.
    const QSignalBlocker block(box);
    if (!label) {
        box->setCurrentIndex(-1);
        return;
    }
    // The two kinds of "nothing" differ: an empty text selects the first entry, or none if the
    // list is empty, while a null pointer clears the selection so that the placeholder shows.
    if (label->isEmpty()) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        return;
    }
    box->setCurrentIndex(box->findData(*label, englishRole));
}
} // namespace

ConfigScreenBuilderWidget::ConfigScreenBuilderWidget(ConfigScreenBuilder builder, QWidget* parent)
    : QFrame(parent), b(std::move(builder)) {
    setObjectName(QStringLiteral("ConfigScreenBuilder"));
    setStyleSheet(QStringLiteral("QFrame#ConfigScreenBuilder { background: white; border: 2px solid black; "
                                 "border-radius: 10px; }"));
    // The widgets have to exist before rebuild() can fill them. Neither call goes through
    // changed(), so opening the form reports nothing.
    build();
    rebuild();
}

void ConfigScreenBuilderWidget::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    if (b.showImage)
        row->addWidget(formparts::makeModulePicture(b.imagePath, 170, 500, this));

    const bool hasRanges = b.rangeOptions && !b.rangeOptions->isEmpty();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("configContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form is 400 wide with a picture or range lists and 300 otherwise; the height is fixed,
    // and longer content scrolls.
    scroll->setFixedSize(b.showImage || hasRanges ? 400 : 300, 500);
    row->addWidget(scroll);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("configInner"));
    content->setStyleSheet(QStringLiteral("QWidget#configInner { background: white; }"));
    scroll->setWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(8);

    // Option section, in its fixed order.
    for (const OptionRow& r : optionRows) {
        const QString name = QString::fromUtf8(r.name);
        const OptionTable* table = b.options ? b.options->find(name) : nullptr;
        if (!table) {
            // An option the module lacks still takes a place, as null. Without it the later boxes
            // would move up and rebuild() would pair them with the wrong row: if only "Range"
            // exists, its box must stay at index 2.
            optionBoxes << nullptr;
            continue;
        }
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(tr(r.label), content);
        label->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: #263238;"));
        label->setMinimumWidth(120);
        line->addWidget(label);
        auto* box = new QComboBox(content);
        // remove() changes the string in place, so it works on a copy and the key keeps its
        // spaces: "Float Behavior" becomes "option_FloatBehavior".
        box->setObjectName(QStringLiteral("option_") + QString(name).remove(' '));
        box->setAccessibleName(tr(r.name));
        box->setStyleSheet(QString::fromLatin1(comboStyle));
        box->setPlaceholderText(tr(r.hint));
        for (const auto& [code, text] : *table) {
            // Each entry carries three things: the translated text to show, the code as its user
            // data, and the English text under englishRole, which is what gets stored and looked
            // up.
            box->addItem(translated("modules", text), code);
            box->setItemData(box->count() - 1, text, englishRole);
        }
        line->addWidget(box, 1);
        col->addLayout(line);
        optionBoxes << box;
        const QString logPrefix = QString::fromUtf8(r.logPrefix);
        // activated comes only from the user's choice, not from setCurrentIndex(), so rebuild()
        // cannot start this handler again.
        connect(box, &QComboBox::activated, this, [this, box, name, logPrefix](int index) {
            if (!b.selectedOptions || index < 0)
                return;
            const QString text = box->itemData(index, englishRole).toString();
            // Stored before rebuild() and changed(), which both read the choice back from here.
            b.selectedOptions->insertOrAssign(name, text);
            rebuild();
            diagLog(logPrefix + text);
            changed();
        });
    }

    // Channel section.
    if (b.channelNames && !b.channelNames->isEmpty()) {
        col->addSpacing(6);
        auto* title = new QLabel(tr("Ch. select"), content);
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: #1d2630;"));
        col->addWidget(title);
        // The module converts channel 1 up to the last enabled one: the list is always a run
        // from channel 1, which the boxes below keep.
        auto* rule = new QLabel(tr("This module converts channels from channel 1 up without gaps: unticking "
                                   "a channel also unticks the channels after it, ticking one ticks those "
                                   "before it. Channel 1 is always on."),
                                content);
        rule->setObjectName(QStringLiteral("contiguousNote"));
        rule->setWordWrap(true);
        rule->setStyleSheet(QStringLiteral("font-size: 12px; color: #546e7a;"));
        col->addWidget(rule);

        auto* allBox = new QFrame(content);
        allBox->setObjectName(QStringLiteral("selectAllBox"));
        allBox->setStyleSheet(
            QStringLiteral("QFrame#selectAllBox { background: #eceff1; border-radius: 4px; }"));
        auto* allRow = new QHBoxLayout(allBox);
        allRow->setContentsMargins(10, 4, 10, 4);
        auto* allText = new QLabel(tr("Select All"), allBox);
        allText->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
        allRow->addWidget(allText);
        allRow->addStretch(1);
        selectAll = new QCheckBox(allBox);
        selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
        allText->setBuddy(selectAll); // the name a screen reader gives the box
        allRow->addWidget(selectAll);
        col->addWidget(allBox);
        // clicked, unlike toggled, is not emitted by setChecked(), so only the user gets here. The
        // rule decides what the list becomes, and rebuild() then shows that result even where it
        // differs from the click.
        connect(selectAll, &QCheckBox::clicked, this, [this](bool on) {
            if (b.enabledChannels)
                iocfg::selectAllChannels(*b.enabledChannels, on);
            rebuild();
            changed();
        });

        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #cfd8dc;"));
        col->addWidget(divider);

        auto* list = new QFrame(content);
        list->setObjectName(QStringLiteral("channelList"));
        list->setStyleSheet(QStringLiteral("QFrame#channelList { background: white; }"));
        auto* listCol = new QVBoxLayout(list);
        listCol->setContentsMargins(0, 0, 0, 0);
        listCol->setSpacing(2);
        const bool withRanges = b.rangeOptions && !b.rangeOptions->isEmpty();
        for (int i = 0; i < b.channelNames->size(); ++i) {
            if (i > 0) {
                auto* thin = new QFrame(list);
                thin->setFrameShape(QFrame::HLine);
                thin->setStyleSheet(QStringLiteral("color: #eceff1;"));
                listCol->addWidget(thin);
            }
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // The module names its channels "Channel 1", "Channel 2", …; the window says so in its language.
            auto* name = new QLabel(tr("Channel %1:").arg(i + 1), list);
            name->setFixedWidth(80);
            name->setStyleSheet(QStringLiteral("font-size: 13px;"));
            line->addWidget(name);
            auto* check = new QCheckBox(list);
            check->setObjectName(QStringLiteral("channelCheckBox%1").arg(i + 1));
            check->setAccessibleName(tr("%1 enabled").arg(b.channelNames->at(i)));
            // Disabled, so the user cannot untick it; its tick still comes from the enabled list
            // in rebuild().
            check->setEnabled(i != 0); // the first channel is always on
            line->addWidget(check);
            if (i == 0) {
                // Shown as the fixed choice it is.
                name->setStyleSheet(QStringLiteral("font-size: 13px; color: #90a4ae;"));
                check->setToolTip(tr("Channel 1 is always on"));
                auto* fixed = new QLabel(tr("always on"), list);
                fixed->setObjectName(QStringLiteral("alwaysOnNote"));
                fixed->setStyleSheet(QStringLiteral("font-size: 12px; font-style: italic; color: #90a4ae;"));
                line->addWidget(fixed);
            }
            // Added in channel order, so index i is channel i + 1 here, in the enabled list and,
            // when there are ranges, in rangeBoxes.
            channelBoxes << check;
            connect(check, &QCheckBox::clicked, this, [this, i](bool on) {
                setEnabledChannels(i, on);
                // One click can change other channels too, so all boxes are set again. By the rule
                // shown above the list, unticking channel 5 of 8 leaves channels 1 to 4 ticked.
                rebuild();
                changed();
            });
            if (withRanges) {
                auto* range = new QComboBox(list);
                range->setObjectName(QStringLiteral("channelRange%1").arg(i + 1));
                range->setStyleSheet(QString::fromLatin1(comboStyle));
                range->setPlaceholderText(tr("Select range:"));
                range->addItems(*b.rangeOptions);
                line->addWidget(range, 1);
                rangeBoxes << range;
                connect(range, &QComboBox::activated, this, [this, range, i](int index) {
                    if (!b.channelRanges || index < 0)
                        return;
                    const QString text = range->itemText(index);
                    // The range list may be shorter than the channel list, so it is filled up with
                    // empty texts before the write. With one entry and i = 3, three are appended,
                    // the size becomes 4 and index 3 is valid.
                    while (b.channelRanges->size() <= i)
                        b.channelRanges->append(QString());
                    (*b.channelRanges)[i] = text;
                    diagLog(QStringLiteral("Channel %1 range changed to ").arg(i + 1) + text);
                    rebuild();
                    changed();
                });
            } else {
                line->addStretch(1);
            }
            listCol->addLayout(line);
        }
        col->addWidget(list);
    }
    col->addStretch(1);
}

// Without an enabled list the click changes nothing, and the rebuild() that follows takes the tick
// away again.
void ConfigScreenBuilderWidget::setEnabledChannels(int i, bool on) {
    if (b.enabledChannels)
        iocfg::setEnabledChannels(*b.enabledChannels, i, on);
}

// Safe to call at any time after build(): it only reads the builder's data and reports nothing.
// Missing data has a fixed look, with options showing their hint and channels unticked.
void ConfigScreenBuilderWidget::rebuild() {
    for (int r = 0; r < optionBoxes.size(); ++r) {
        if (QComboBox* box = optionBoxes[r])
            showChoice(box, b.selectedOptions ? b.selectedOptions->find(QString::fromUtf8(optionRows[r].name))
                                              : nullptr);
    }
    const QList<bool> enabled = b.enabledChannels ? *b.enabledChannels : QList<bool>();
    // Starts false when there are no channel boxes, so an empty list does not count as "all
    // selected".
    bool all = !channelBoxes.isEmpty();
    for (int i = 0; i < channelBoxes.size(); ++i) {
        // Channels beyond the end of the list count as off: with two entries, both true, and four
        // boxes, boxes 3 and 4 are unticked and "Select All" is too.
        const bool on = enabled.value(i, false);
        all = all && on;
        const QSignalBlocker block(channelBoxes[i]);
        channelBoxes[i]->setChecked(on);
    }
    if (selectAll) {
        const QSignalBlocker block(selectAll);
        selectAll->setChecked(all);
    }
    for (int i = 0; i < rangeBoxes.size(); ++i) {
        const bool has = b.channelRanges && i < b.channelRanges->size();
        // A channel without a stored range gets an empty text, which selects the first range, not
        // the hint.
        const QString empty;
        showChoice(rangeBoxes[i], has ? &(*b.channelRanges)[i] : &empty);
    }
}

void ConfigScreenBuilderWidget::changed() {
    if (!b.onChanged)
        return;
    // All three parts go out on each change, whichever one it was, and a missing part goes out as
    // an empty one, so the receiver cannot tell missing from empty.
    b.onChanged(b.selectedOptions ? *b.selectedOptions : SelectedOptions(),
                b.enabledChannels ? *b.enabledChannels : QList<bool>(),
                b.channelRanges ? *b.channelRanges : QStringList());
}

} // namespace tarvek
