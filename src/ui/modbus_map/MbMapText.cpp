#include "ui/modbus_map/MbMapText.h"

#include "files/RegisterMapCsv.h"

namespace tarvek::mbmap {

QString regPrefix(MbRegTypes t) {
    return addressPrefix(t);
}

QString regTypeText(MbRegTypes t) {
    switch (t) {
    case MbRegTypes::none:
        return QStringLiteral("None");
    case MbRegTypes::coil:
        return QStringLiteral("Coil");
    case MbRegTypes::holding:
        return QStringLiteral("Holding Register");
    case MbRegTypes::input:
        return QStringLiteral("Input Register");
    case MbRegTypes::inputStatus:
        return QStringLiteral("Input Status");
    case MbRegTypes::statusReport:
        return QStringLiteral("Input Status");
    }
    return QString();
}

QString blockTitle(const ModbusDescriptor& d, bool isCoupler) {
    if (isCoupler)
        return QStringLiteral("TARVEK Registers");
    switch (d.ioType) {
    case SlotIoType::none:
        return QStringLiteral("None");
    case SlotIoType::ioDI:
        return QStringLiteral("Discrete Input");
    case SlotIoType::ioDO:
        return QStringLiteral("Discrete Output");
    case SlotIoType::ioAI:
        return QStringLiteral("Analog Input");
    case SlotIoType::ioAO:
        return QStringLiteral("Analog Output");
    case SlotIoType::status:
        return QStringLiteral("Status Register");
    }
    return QString();
}

QString blockRange(const ModbusDescriptor& d) {
    const QString prefix = regPrefix(d.regType);
    if (d.regAmount <= 0 || prefix.isEmpty())
        return {};
    const int end =
        d.posStart + (d.ioType == SlotIoType::status ? int(d.statusRegisters.size()) : d.regAmount);
    auto pad = [](int n) { return QStringLiteral("%1").arg(n, 5, 10, QChar('0')); };
    return QStringLiteral("(") + prefix + pad(d.posStart + 1) + QStringLiteral(" - ") + prefix + pad(end) +
           QStringLiteral(")");
}

QString lengthText(int bits) {
    return QString::number(bits) + (bits == 1 ? QStringLiteral(" bit") : QStringLiteral(" bits"));
}

} // namespace tarvek::mbmap
