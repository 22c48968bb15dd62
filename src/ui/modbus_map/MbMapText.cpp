/*
 * Turns register types and block descriptors into the texts of the map screen. The functions keep
 * no state; blockRange builds on regPrefix and returns nothing when the type has no prefix. The
 * translated texts share the context "tarvek::MbMapText", named by hand because free functions
 * have no tr of their own.
 */
#include "ui/modbus_map/MbMapText.h"

#include "files/RegisterMapCsv.h"

#include <QCoreApplication>

namespace tarvek::mbmap {

QString regPrefix(MbRegTypes t) {
    return addressPrefix(t);
}

QString regTypeText(MbRegTypes t) {
    switch (t) {
    case MbRegTypes::none:
        return QCoreApplication::translate("tarvek::MbMapText", "None");
    case MbRegTypes::coil:
        return QCoreApplication::translate("tarvek::MbMapText", "Coil");
    case MbRegTypes::holding:
        return QCoreApplication::translate("tarvek::MbMapText", "Holding Register");
    case MbRegTypes::input:
        return QCoreApplication::translate("tarvek::MbMapText", "Input Register");
    case MbRegTypes::inputStatus:
        return QCoreApplication::translate("tarvek::MbMapText", "Input Status");
    case MbRegTypes::statusReport:
        return QCoreApplication::translate("tarvek::MbMapText", "Input Status");
    }
    // Reached only by a value outside the enumerators handled above.
    return QString();
}

QString blockTitle(const ModbusDescriptor& d, bool isCoupler) {
    // Tested first, so a coupler block's ioType has no influence on its title.
    if (isCoupler)
        return QCoreApplication::translate("tarvek::MbMapText", "TARVEK Registers");
    switch (d.ioType) {
    case SlotIoType::none:
        return QCoreApplication::translate("tarvek::MbMapText", "None");
    case SlotIoType::ioDI:
        return QCoreApplication::translate("tarvek::MbMapText", "Discrete Input");
    case SlotIoType::ioDO:
        return QCoreApplication::translate("tarvek::MbMapText", "Discrete Output");
    case SlotIoType::ioAI:
        return QCoreApplication::translate("tarvek::MbMapText", "Analog Input");
    case SlotIoType::ioAO:
        return QCoreApplication::translate("tarvek::MbMapText", "Analog Output");
    case SlotIoType::status:
        return QCoreApplication::translate("tarvek::MbMapText", "Status Register");
    }
    return QString();
}

QString blockRange(const ModbusDescriptor& d) {
    const QString prefix = regPrefix(d.regType);
    if (d.regAmount <= 0 || prefix.isEmpty())
        return {};
    // With posStart 200 and two status registers the range runs from 201 to 202, and prefix "4"
    // makes it "(400201 - 400202)". Status blocks count their entries here, yet regAmount must
    // still be above zero to get this far.
    const int end =
        d.posStart + (d.ioType == SlotIoType::status ? int(d.statusRegisters.size()) : d.regAmount);
    // Fills up to five digits, so 201 becomes 00201; a longer number is not cut.
    auto pad = [](int n) { return QStringLiteral("%1").arg(n, 5, 10, QChar('0')); };
    return QStringLiteral("(") + prefix + pad(d.posStart + 1) + QStringLiteral(" - ") + prefix + pad(end) +
           QStringLiteral(")");
}

QString lengthText(int bits) {
    return bits == 1 ? QCoreApplication::translate("tarvek::MbMapText", "1 bit")
                     : QCoreApplication::translate("tarvek::MbMapText", "%n bits", nullptr, bits);
}

} // namespace tarvek::mbmap
