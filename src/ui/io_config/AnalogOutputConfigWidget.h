#pragma once
// The configuration view of analog output and analog combo modules: one stop value (0..4095)
// per output channel, validated while typing and clamped when a field is left.

#include "modules/ConfigScreenBuilder.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QList>

class QLabel;
class QLineEdit;

namespace tarvek {

class AnalogOutputConfigWidget : public QFrame {
    Q_OBJECT
public:
    explicit AnalogOutputConfigWidget(AnalogOutputConfigView view, QWidget* parent = nullptr);

    int channelCount() const { return int(_controllers.size()); }
    QLineEdit* field(int channel) const { return _controllers.value(channel); }
    QLabel* errorLabel(int channel) const { return errors.value(channel); }

    // Reads, clamps and stores channel i's value; always reports the buffer through onChanged.
    void _validateAndClampValue(int i);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(int i, const QString& text);

    AnalogOutputConfigView v;
    QList<QLineEdit*> _controllers;
    QList<QLabel*> errors;
    QAbstractScrollArea* m_scroll = nullptr;
};

} // namespace tarvek
