#pragma once
// Turns a slot's configuration view description into its widget (also used by the module
// configuration screen inside an expanded slot container).

#include "modules/ConfigScreenBuilder.h"

class QWidget;

namespace tarvek {

QWidget* makeSlotConfigWidget(const SlotConfigView& view, QWidget* parent = nullptr);

} // namespace tarvek
