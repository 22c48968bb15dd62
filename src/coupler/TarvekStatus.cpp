/*
 * Translates between the coupler's state codes, the enum values and their names.
 */
#include "coupler/TarvekStatus.h"

namespace tarvek {

QString statusName(TarvekStatus s) {
    switch (s) {
    case TarvekStatus::initializing:
        return QStringLiteral("initializing");
    case TarvekStatus::waitingConfig:
        return QStringLiteral("waitingConfig");
    case TarvekStatus::operationOk:
        return QStringLiteral("operationOk");
    case TarvekStatus::suspended:
        return QStringLiteral("suspended");
    case TarvekStatus::wdtReached:
        return QStringLiteral("wdtReached");
    case TarvekStatus::slotMismatch:
        return QStringLiteral("slotMismatch");
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast.
    return QString();
}

QString toString(TarvekStatus s) {
    return QStringLiteral("TarvekStatus.") + statusName(s);
}

std::optional<TarvekStatus> statusFromCode(int code) {
    // The bounds are the positions of the first and last enumerator, which keeps the cast valid: 5
    // gives slotMismatch, 6 gives none. A state added to the enum needs a higher bound here.
    if (code < 0 || code > 5)
        return std::nullopt;
    return static_cast<TarvekStatus>(code);
}

QString linkDownName(LinkDownBehavior b) {
    switch (b) {
    case LinkDownBehavior::disableOutputs:
        return QStringLiteral("disableOutputs");
    case LinkDownBehavior::holdLastState:
        return QStringLiteral("holdLastState");
    case LinkDownBehavior::stopMode:
        return QStringLiteral("stopMode");
    }
    return QString();
}

} // namespace tarvek
