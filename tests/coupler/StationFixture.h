#pragma once
// A coupler object holding a station built from model codes, numbered as after a slot poll.

#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"

#include <QStringList>

#include <gtest/gtest.h>

inline void buildStation(tarvek::Tarvek& coupler, const QStringList& codes) {
    coupler.slots.clear();
    for (const QString& code : codes) {
        auto slot = tarvek::CreateSlot::createSlotByCode(code);
        EXPECT_TRUE(slot) << code.toStdString();
        coupler.addSlot(std::move(slot));
    }
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
}

// The blocks of a slot as "regType:posStart+regAmount" for compact comparisons.
inline QStringList blocksOf(const tarvek::Slot& slot) {
    QStringList out;
    for (const auto& d : slot.slotMapDescriptor)
        out << QStringLiteral("%1:%2+%3").arg(tarvek::toText(d.regType)).arg(d.posStart).arg(d.regAmount);
    return out;
}
