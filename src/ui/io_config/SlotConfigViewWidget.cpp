/*
 * Picks the widget for a slot by testing which alternative the view description holds, and gives
 * the caller a new widget parented to the given parent.
 */
#include "ui/io_config/SlotConfigViewWidget.h"

#include "ui/io_config/AnalogOutputConfigWidget.h"
#include "ui/io_config/ConfigScreenBuilderWidget.h"
#include "ui/io_config/SlotConfigWidget.h"

#include <QHBoxLayout>
#include <QWidget>

namespace tarvek {

QWidget* makeSlotConfigWidget(const SlotConfigView& view, QWidget* parent) {
    if (const auto* b = std::get_if<ConfigScreenBuilder>(&view))
        return new ConfigScreenBuilderWidget(*b, parent);
    if (const auto* a = std::get_if<AnalogOutputConfigView>(&view)) {
        // The analog output view stands centred in the space it gets.
        auto* holder = new QWidget(parent);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(new AnalogOutputConfigWidget(*a, holder));
        row->addStretch(1);
        return holder;
    }
    // The two alternatives above are ruled out here. std::get throws on any other alternative, so
    // a new kind of view needs its own branch before this line.
    const auto& n = std::get<NoConfigNeededView>(view);
    return new SlotConfigWidget(n.imagePath, n.showImage, parent);
}

} // namespace tarvek
