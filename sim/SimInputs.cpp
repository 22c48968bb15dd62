// Pinned inputs and status faults of the simulated coupler.

#include "sim/SimCoupler.h"

#include "modules/CreateSlot.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tarvek::sim {

namespace {

// Only builds the exception, so each caller writes its own throw and the compiler sees that the
// path ends there.
std::invalid_argument refused(const QString& text) {
    return std::invalid_argument(text.toStdString());
}

// A channel of three or more bytes doesn't fit one 16-bit register, so it takes two. Blocks
// outside the input register table are never wide, whatever their byte count.
bool wide(const RegisterMap::Block& b) {
    return b.table == RegisterMap::Table::inputRegisters && b.bytesPerChannel >= 3;
}

} // namespace

// Writes the value to the map first. If applyPin refuses it, the exception leaves m_inputPins as
// it was and an earlier pin of the channel stays in force.
void SimCoupler::pinInput(int slot, int channel, double value) {
    const InputPin pin{slot, channel, value};
    applyPin(pin); // checks it against the current map
    // Keeps at most one pin per slot and channel, so applyPins can't bring back an older value.
    std::erase_if(m_inputPins, [&](const InputPin& p) { return p.slot == slot && p.channel == channel; });
    m_inputPins.push_back(pin);
}

// The kind is stored trimmed and in lower case, the form applyFault and clearStatusFault compare
// with. Faults aren't replaced like pins: one channel can hold "under" and "over" together, and a
// repeated fault is listed twice.
void SimCoupler::setStatusFault(int slot, int channel, const QString& kind) {
    const StatusFault fault{slot, channel, kind.trimmed().toLower()};
    applyFault(fault);
    m_statusFaults.push_back(fault);
}

// Finds the block holding the channel by counting through the slot's input blocks. With 4 discrete
// inputs followed by a wide block of 4 registers, channel 5 passes the first block (first becomes
// 5) and lands on index 0 of the second. Throws std::invalid_argument when the channel or the
// value doesn't fit.
void SimCoupler::applyPin(const InputPin& pin) {
    // The slot's input blocks in order; their channels are numbered from 1 on.
    int first = 1;
    for (const RegisterMap::Block& b : m_map.blocks()) {
        // Status bits and outputs take no channel numbers here, so they must be skipped before
        // counting.
        if (b.slotIndex != pin.slot || b.statusBits || b.table == RegisterMap::Table::coils ||
            b.table == RegisterMap::Table::holdingRegisters)
            continue;
        // A block's count is in registers for wide channels, two to each channel.
        const int channels = wide(b) ? b.count / 2 : b.count;
        if (pin.channel < first || pin.channel >= first + channels) {
            first += channels;
            continue;
        }
        const int index = pin.channel - first;
        const double v = pin.value;
        const QString where = QStringLiteral("slot %1 channel %2").arg(pin.slot).arg(pin.channel);
        if (b.table == RegisterMap::Table::discreteInputs) {
            if (v != 0 && v != 1)
                throw refused(QStringLiteral("%1 is a discrete input: 0 or 1, not %2").arg(where).arg(v));
            m_map.pinDiscreteInput(b.start + index, v == 1);
        } else if (!wide(b)) {
            // The floor comparison also refuses NaN, which is unequal to itself. Infinity passes
            // it but fails the upper limit.
            if (v != std::floor(v) || v < 0 || v > 65535)
                throw refused(
                    QStringLiteral("%1 is an analog input: a raw value 0..65535, not %2").arg(where).arg(v));
            m_map.pinInputRegister(b.start + index, quint16(v));
        } else {
            quint16 high = 0, low = 0;
            // Division and remainder both round toward zero, so the two parts share the sign:
            // -1.25 becomes -125, then -1 and -25. For -0.5 the integer part is 0 and only the
            // hundredths, -50, carry the sign.
            if (b.tempOptions == 2) {
                // Integer part, then hundredths, both signed.
                const long hundredths = std::lround(v * 100.0);
                // Checked before the casts, which would otherwise wrap a large integer part into a
                // wrong temperature.
                if (hundredths / 100 < -32768 || hundredths / 100 > 32767)
                    throw refused(QStringLiteral("%1: temperature %2 out of range").arg(where).arg(v));
                high = quint16(qint16(hundredths / 100));
                low = quint16(qint16(hundredths % 100));
            } else {
                // The float's bit pattern is split with the high word first: 25.0 is 0x41C80000,
                // giving 0x41C8 and 0x0000.
                const float f = float(v);
                quint32 bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                high = quint16(bits >> 16);
                low = quint16(bits & 0xFFFF);
            }
            m_map.pinInputRegister(b.start + 2 * index, high);
            m_map.pinInputRegister(b.start + 2 * index + 1, low);
        }
        return;
    }
    // Reached for channel 0 or below, for a number past the slot's last input, and for a slot
    // without input blocks.
    throw refused(QStringLiteral("slot %1 has no input channel %2").arg(pin.slot).arg(pin.channel));
}

// An empty kind clears every fault of the channel. Returns false when none matched; input pins are
// left alone.
bool SimCoupler::clearStatusFault(int slot, int channel, const QString& kind) {
    const QString wanted = kind.trimmed().toLower();
    bool found = false;
    // The bits are reset while the list still tells which ones were set; the entries go
    // afterwards.
    for (const StatusFault& fault : m_statusFaults) {
        if (fault.slot == slot && fault.channel == channel && (wanted.isEmpty() || fault.kind == wanted)) {
            applyFault(fault, false);
            found = true;
        }
    }
    std::erase_if(m_statusFaults, [&](const StatusFault& f) {
        return f.slot == slot && f.channel == channel && (wanted.isEmpty() || f.kind == wanted);
    });
    return found;
}

// Sets or resets one status bit. The kind selects a phrase, the phrase and channel select an entry
// in the module's statusBits, and that entry's position is the bit's offset in the slot's status
// block.
void SimCoupler::applyFault(const StatusFault& fault, bool set) {
    QString text;
    if (fault.kind == QLatin1String("under"))
        text = QStringLiteral("under range");
    else if (fault.kind == QLatin1String("over"))
        text = QStringLiteral("over range");
    else if (fault.kind == QLatin1String("break"))
        text = QStringLiteral("burnout");
    else
        throw refused(QStringLiteral("fault '%1': under, over or break").arg(fault.kind));
    // Slots count from 1 and m_modules from 0, so both ends are checked before the subtraction
    // below.
    if (fault.slot < 1 || fault.slot > m_modules.size())
        throw refused(QStringLiteral("no module in slot %1").arg(fault.slot));
    const auto model = CreateSlot::createSlotByCode(m_modules[fault.slot - 1].code);
    // Stays -1 when the code yields no model or no description fits, and both end in the same
    // refusal. If several bits fit, the last one wins.
    int index = -1;
    for (size_t i = 0; model && i < model->statusBits.size(); ++i) {
        const StatusRegisterInfo& bit = model->statusBits[i];
        if (bit.channel == fault.channel && bit.description.toLower().contains(text))
            index = int(i);
    }
    if (index < 0)
        throw refused(QStringLiteral("slot %1 (%2) has no %3 bit for channel %4")
                          .arg(fault.slot)
                          .arg(m_modules[fault.slot - 1].code, text)
                          .arg(fault.channel));
    for (const RegisterMap::Block& b : m_map.blocks()) {
        if (b.statusBits && b.slotIndex == fault.slot && index < b.count) {
            m_map.pinDiscreteInput(b.start + index, set);
            return;
        }
    }
    throw refused(QStringLiteral("slot %1 has no status bits in the register map").arg(fault.slot));
}

// Writes the remembered pins and faults into the current map again. Each entry has its own try
// block, so one that no longer fits is logged and the rest still apply. It stays in its list and
// is tried again on the next call.
void SimCoupler::applyPins() noexcept {
    for (const InputPin& pin : m_inputPins) {
        try {
            applyPin(pin);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("pinned input dropped: ") + QString::fromUtf8(e.what()));
        }
    }
    for (const StatusFault& fault : m_statusFaults) {
        try {
            applyFault(fault);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("status fault dropped: ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace tarvek::sim
