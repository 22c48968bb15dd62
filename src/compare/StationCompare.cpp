/*
 * Reduces each station to ordered lists of label and text and compares those, so two values are
 * equal when their texts are equal. compareStations() matches module names slot by slot, and only
 * where both sides hold the same module does it build slotSettings() for each and pair the entries
 * by position. The pairing relies on the same model giving its settings in the same order.
 * systemSettings() is paired the same way, on request, after the slots.
 */
#include "compare/StationCompare.h"

#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "modules/StopValues.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

#include <algorithm>

namespace tarvek::compare {

namespace {
const QString moduleOption = QStringLiteral("Module");
const QString configDataOption = QStringLiteral("Configuration Data");

// The option rows of the configuration view, in its fixed order; a model's other options follow.
const QStringList optionRowOrder{QStringLiteral("Burnout Units"),    QStringLiteral("Burnout Detection"),
                                 QStringLiteral("Temperature Unit"), QStringLiteral("Range"),
                                 QStringLiteral("Digital Filter"),   QStringLiteral("Float Behavior")};

QString hexBytes(const QByteArray& bytes) {
    return bytes.isEmpty() ? noValue : QString::fromLatin1(bytes.toHex(' '));
}

// Channels without a name fall back to their 1-based number: index 2 beyond the end of
// channelNames reads "Channel 3".
QString enabledChannelsText(const AnalogInputSlot& s) {
    QStringList on;
    for (int i = 0; i < s.enabledChannels.size(); ++i) {
        if (s.enabledChannels.at(i))
            on << (i < s.channelNames.size() ? s.channelNames.at(i)
                                             : QStringLiteral("Channel %1").arg(i + 1));
    }
    return on.isEmpty() ? noValue : on.join(QStringLiteral(", "));
}

// The label the view shows for an option: the selection ("" stands for the first label).
QString selectedLabel(const AnalogInputSlot& s, const QString& option, const OptionTable& table) {
    if (option == AnalogInputSlot::floatBehavior && !s.slotMapDescriptor.empty()) {
        // The float behaviour lives in the first register block; the selection mirrors it.
        const auto* label = table.find(int(s.slotMapDescriptor.front().tempOptions));
        // A tempOptions value with no label in the table falls through to the stored selection
        // below.
        if (label)
            return *label;
    }
    const QString* chosen = s.selectedOptions.find(option);
    if (!chosen)
        return noValue;
    // An empty selection is not the same as a missing one: missing gives noValue above, empty
    // gives the first label of the table.
    if (chosen->isEmpty())
        return table.isEmpty() ? noValue : table.begin()->second;
    return *chosen;
}

void addAnalogInputSettings(const AnalogInputSlot& s, std::vector<Setting>& out) {
    if (!s.channelNames.isEmpty())
        out.push_back({QStringLiteral("Enabled Channels"), enabledChannelsText(s)});
    // Two passes fix the order: first the known rows in screen order, then the model's remaining
    // options in the order of its table. Changing this changes the order of the reported
    // differences.
    std::vector<QString> names;
    for (const QString& name : optionRowOrder)
        if (s.options.contains(name))
            names.push_back(name);
    for (const auto& [name, table] : s.options)
        if (!optionRowOrder.contains(name))
            names.push_back(name);
    for (const QString& name : names)
        out.push_back({name, selectedLabel(s, name, *s.options.find(name))});
    if (!s.rangeOptions.isEmpty()) {
        for (int i = 0; i < s.channelNames.size(); ++i) {
            QString range = i < s.channelRanges.size() ? s.channelRanges.at(i) : QString();
            // A channel with no stored range, or an empty one, takes the first range option, so a
            // station that leaves the default unsaid equals one that names it. With four channels
            // and two stored ranges, channels 3 and 4 get the first option.
            if (range.isEmpty())
                range = s.rangeOptions.first();
            out.push_back({QStringLiteral("Channel %1 Range").arg(i + 1), range});
        }
    }
}

void addStopValues(const AnalogOutputSlot& s, std::vector<Setting>& out) {
    const QByteArray& stop = s.slotCfg.stopValues;
    for (int i = 0; i < s.outputChannelCount(); ++i) {
        // The screens' name of the setting, with its range.
        const QString label = QStringLiteral("Channel %1 Set Analog Timeout Value (0\u2013%2)")
                                  .arg(i + 1)
                                  .arg(stopvalues::maxValue);
        // A channel whose value the stored bytes do not hold is shown as noValue rather than as 0,
        // so it still differs from a real stop value of 0.
        out.push_back(
            {label, stopvalues::holds(stop, i) ? QString::number(stopvalues::read(stop, i)) : noValue});
    }
}

QString linkDownTitleOrNone(LinkDownBehavior b) {
    const QString title = couplertexts::linkDownTitle(b);
    return title.isEmpty() ? noValue : title;
}

// An index past the end and an empty position both give an empty name, which compareStations()
// takes to mean that the slot has no module. This lets racks of different length be walked
// together.
QString moduleName(const Tarvek& t, size_t index) {
    if (index >= t.slots.size() || !t.slots[index])
        return QString();
    return t.slots[index]->name();
}

} // namespace

QString Difference::path() const {
    return slot == 0 ? QStringLiteral("System / %1").arg(option)
                     : QStringLiteral("Slot %1 / %2").arg(slot).arg(option);
}

QString kindName(Difference::Kind kind) {
    switch (kind) {
    case Difference::Kind::slotMissing:
        return QStringLiteral("slotMissing");
    case Difference::Kind::slotAdded:
        return QStringLiteral("slotAdded");
    case Difference::Kind::model:
        return QStringLiteral("model");
    case Difference::Kind::option:
        return QStringLiteral("option");
    case Difference::Kind::system:
        return QStringLiteral("system");
    }
    return QString();
}

std::vector<Setting> slotSettings(const Slot& slot) {
    std::vector<Setting> out;
    // Two separate tests, not an either-or: a slot that passes both casts gets the input settings
    // first and the stop values after them.
    if (const auto* ai = dynamic_cast<const AnalogInputSlot*>(&slot))
        addAnalogInputSettings(*ai, out);
    if (const auto* ao = dynamic_cast<const AnalogOutputSlot*>(&slot))
        addStopValues(*ao, out);
    const SlotIoCfg& cfg = slot.slotCfg;
    // Keeps the count within the bytes that exist: configBytes of 6 with 4 bytes stored gives 4,
    // and a negative count gives 0, shown as noValue.
    const int count = std::clamp(cfg.configBytes, 0, int(cfg.configData.size()));
    out.push_back({configDataOption, hexBytes(cfg.configData.left(count))});
    return out;
}

std::vector<Setting> systemSettings(const Tarvek& c) {
    // The IP address names the coupler (as a path names a file) and is not compared.
    return {
        {QStringLiteral("Device Alias"), c.alias},
        {QStringLiteral("Enable DHCP"), c.dhcp == 1 ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("Subnet Mask"), c.subnet},
        {QStringLiteral("Gateway"), c.gateway},
        {QStringLiteral("TCP Keepalive Interval"), couplertexts::keepaliveText(c)},
        {QStringLiteral("Watchdog Timeout Behavior"), linkDownTitleOrNone(c.linkDownBehavior)},
        {QStringLiteral("Version"), couplertexts::showVersionText(c)},
    };
}

std::vector<Difference> compareStations(const Tarvek& a, const Tarvek& b, CompareOptions options) {
    std::vector<Difference> out;
    const size_t count = std::max(a.slots.size(), b.slots.size());
    for (size_t i = 0; i < count; ++i) {
        const int number = int(i) + 1;
        const QString nameA = moduleName(a, i);
        const QString nameB = moduleName(b, i);
        if (nameA.isEmpty() && nameB.isEmpty())
            continue;
        if (nameA.isEmpty() || nameB.isEmpty() || nameA != nameB) {
            // The names differ here, so at most one is empty. Module on A only gives slotMissing,
            // on B only slotAdded, and two different names give model; the settings of such a slot
            // are not compared.
            const auto kind = nameB.isEmpty()   ? Difference::Kind::slotMissing
                              : nameA.isEmpty() ? Difference::Kind::slotAdded
                                                : Difference::Kind::model;
            out.push_back({kind, number, moduleOption, nameA.isEmpty() ? noValue : nameA,
                           nameB.isEmpty() ? noValue : nameB});
            continue;
        }
        const std::vector<Setting> sa = slotSettings(*a.slots[i]);
        const std::vector<Setting> sb = slotSettings(*b.slots[i]);
        // Same model, so the same settings in the same order; a named difference explains the
        // bytes, which are reported only when nothing named differs.
        std::vector<Difference> slotDiffs;
        std::optional<Difference> bytesDiff;
        for (size_t k = 0; k < std::max(sa.size(), sb.size()); ++k) {
            // If one list is shorter, its missing entry borrows the other side's label with
            // noValue, so the extra setting is reported instead of dropped.
            const Setting& x = k < sa.size() ? sa[k] : Setting{sb[k].option, noValue};
            const Setting& y = k < sb.size() ? sb[k] : Setting{sa[k].option, noValue};
            if (x.value == y.value)
                continue;
            Difference d{Difference::Kind::option, number, x.option, x.value, y.value};
            // The byte difference is held back until all settings of the slot are seen. If Range
            // and the bytes both differ, only Range is reported; if the bytes alone differ, they
            // become the slot's one difference.
            if (x.option == configDataOption)
                bytesDiff = d;
            else
                slotDiffs.push_back(d);
        }
        if (slotDiffs.empty() && bytesDiff)
            slotDiffs.push_back(*bytesDiff);
        out.insert(out.end(), slotDiffs.begin(), slotDiffs.end());
    }
    if (options.systemSettings) {
        const std::vector<Setting> sa = systemSettings(a);
        const std::vector<Setting> sb = systemSettings(b);
        for (size_t k = 0; k < sa.size() && k < sb.size(); ++k)
            if (sa[k].value != sb[k].value)
                out.push_back({Difference::Kind::system, 0, sa[k].option, sa[k].value, sb[k].value});
    }
    return out;
}

} // namespace tarvek::compare
