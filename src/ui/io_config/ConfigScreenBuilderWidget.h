#pragma once
// The configuration view of analog and temperature input modules: module-wide option lists,
// enabled channels (always a prefix) and per-channel ranges. Edits the slot's own lists in
// place (through the pointers of the ConfigScreenBuilder description) and reports every change
// through its onChanged callback.

#include "modules/ConfigScreenBuilder.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace tarvek {

class ConfigScreenBuilderWidget : public QFrame {
    Q_OBJECT
public:
    // The option rows, in their fixed order: option name, row label, hint, log line prefix.
    struct OptionRow {
        const char* name;
        const char* label;
        const char* hint;
        const char* logPrefix;
    };
    static const OptionRow optionRows[5];

    explicit ConfigScreenBuilderWidget(ConfigScreenBuilder builder, QWidget* parent = nullptr);

    // Keeps the enabled channels a prefix (see iocfg::setEnabledChannels).
    void setEnabledChannels(int i, bool on);

public Q_SLOTS:
    // Re-reads the slot's lists into the controls.
    void rebuild();

private:
    void build();
    void changed();

    ConfigScreenBuilder b;
    QCheckBox* selectAll = nullptr;
    QList<QComboBox*> optionBoxes; // in optionRows order, null for absent rows
    QList<QCheckBox*> channelBoxes;
    QList<QComboBox*> rangeBoxes;
    bool rebuilding = false;
};

} // namespace tarvek
