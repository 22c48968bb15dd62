#pragma once
// Plain descriptions of a slot's configuration view, handed from the model to the screens.
// They point at the model's own objects, so what the screen edits lands in the model; the
// slot must outlive the view built from them.

#include "modules/OrderedMap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

namespace tarvek {

using OptionTable = OrderedMap<int, QString>;         // code -> label
using OptionMap = OrderedMap<QString, OptionTable>;   // option name -> table
using SelectedOptions = OrderedMap<QString, QString>; // option name -> chosen label (absent: none)

// Analog input models: channel section, module-wide options, per-channel ranges.
struct ConfigScreenBuilder {
    using OnChanged =
        std::function<void(const SelectedOptions& selectedOptions, const QList<bool>& enabledChannels,
                           const QStringList& channelRanges)>;

    QStringList* channelNames = nullptr;
    QStringList* rangeOptions = nullptr;
    OptionMap* options = nullptr;
    QString imagePath;
    OnChanged onChanged;
    SelectedOptions* selectedOptions = nullptr;
    QList<bool>* enabledChannels = nullptr;
    QStringList* channelRanges = nullptr;
    bool showImage = true;
};

// Models with nothing to configure: the picture beside "No Config Needed".
struct NoConfigNeededView {
    QString imagePath;
    bool showImage = true;
};

// Analog outputs and combos: one stop value per output channel (big-endian 16-bit at bytes
// 2i, 2i + 1 of the buffer).
struct AnalogOutputConfigView {
    QString imagePath;
    QByteArray* stopValues = nullptr; // the slot's own buffer
    int outputChannels = 0;           // analogOutputsBytes / 4
    bool showImage = true;
    std::function<void(const QByteArray& stopValues)> onChanged; // stores the buffer as slotCfg.stopValues
};

using SlotConfigView = std::variant<NoConfigNeededView, ConfigScreenBuilder, AnalogOutputConfigView>;

} // namespace tarvek
