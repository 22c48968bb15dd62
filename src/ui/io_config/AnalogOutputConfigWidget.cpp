/*
 * Builds one number field per output channel and writes what is typed into the module's stop value
 * buffer. Text that passes the check is stored while typing; anything else waits until the field
 * is left or Enter is pressed, and is then clamped. Both ways end in _validateAndClampValue(),
 * which corrects the field, updates its error line, stores the value and reports the buffer. The
 * event filter supplies the "field is left" moment, also for presses on empty areas, and decides
 * who gets the mouse wheel.
 */
#include "ui/io_config/AnalogOutputConfigWidget.h"

#include "modules/StopValues.h"
#include "ui/io_config/IoConfigRules.h"
#include "ui/shell/Theme.h"
#include "ui/system_config/FormParts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvek {

AnalogOutputConfigWidget::AnalogOutputConfigWidget(AnalogOutputConfigView view, QWidget* parent)
    : QFrame(parent), v(std::move(view)) {
    setObjectName(QStringLiteral("AnalogOutputConfigWidget"));
    setStyleSheet(
        QStringLiteral("QFrame#AnalogOutputConfigWidget { background: white; border: 2px solid black; }") +
        formparts::tooltipStyle());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    if (v.showImage)
        row->addWidget(formparts::makeModulePicture(v.imagePath, 170, 500, this));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("stopValueForm"));
    content->setStyleSheet(QStringLiteral("QWidget#stopValueForm { background: white; }"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(6);

    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(tr("Set Analog Timeout Value"), content);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: #1d2630;"));
    heading->addWidget(title);
    heading->addWidget(formparts::makeInfoIcon(
        tr("When watchdog timeout behavior is set to stop mode, \nanalog outputs will be set to the values "
           "configured here"),
        content));
    heading->addStretch(1);
    col->addLayout(heading);
    auto* note = new QLabel(tr("Valid range: 0-4095"), content);
    note->setStyleSheet(QStringLiteral("color: #757575; font-style: italic; font-size: 14px;"));
    col->addWidget(note);
    col->addSpacing(8);

    // The fields are filled from the buffer once, here; later changes made to it elsewhere do not
    // reach them.
    const QByteArray initial = v.stopValues ? *v.stopValues : QByteArray();
    // A negative channel count is treated as zero and gives a form without fields. Indexes are
    // zero-based while captions and object names count from 1, so index 0 is "stopValue1".
    for (int i = 0; i < std::max(0, v.outputChannels); ++i) {
        auto* caption = new QLabel(tr("Channel %1").arg(i + 1), content);
        caption->setStyleSheet(QStringLiteral("color: #455a64; font-size: 13px; font-weight: 600;"));
        col->addWidget(caption);
        auto* edit = new QLineEdit(content);
        edit->setObjectName(QStringLiteral("stopValue%1").arg(i + 1));
        edit->setAccessibleName(tr("Channel %1").arg(i + 1));
        // Lets only digits in, so a minus sign or a decimal point cannot be typed; an empty field
        // is still allowed.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
        // The focused border is one pixel thicker and the padding one smaller, 1+7 = 2+6 and 1+10
        // = 2+9, so the text does not jump when the field gets the focus.
        edit->setStyleSheet(
            QStringLiteral("QLineEdit { border: 1px solid #9e9e9e; border-radius: 4px; padding: 7px 10px; "
                           "font-size: 14px; background: white; }"
                           "QLineEdit:focus { border: 2px solid %1; padding: 6px 9px; }")
                .arg(theme::css(theme::primary())));
        edit->setText(QString::number(iocfg::stopValueAt(initial, i)));
        edit->installEventFilter(this);
        col->addWidget(edit);
        auto* err = formparts::makeErrorLine(content);
        err->setObjectName(QStringLiteral("stopValueError%1").arg(i + 1));
        col->addWidget(err);
        // Both lists grow together, so one channel index finds the field and its error line.
        _controllers << edit;
        errors << err;
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& t) { onTextChanged(i, t); });
        connect(edit, &QLineEdit::returnPressed, this, [this, i] {
            // Commits explicitly because the focus does not move on from the last field, so no
            // focus-out would do it there.
            _validateAndClampValue(i);
            if (i + 1 < _controllers.size())
                _controllers[i + 1]->setFocus(Qt::TabFocusReason);
        });
    }
    col->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    if (v.showImage) {
        scroll->setFixedSize(500, 500);
    } else {
        scroll->setFixedWidth(360);
        // Without the picture the form is at least as tall as its content, so the fields need no
        // scrolling of their own.
        scroll->setMinimumHeight(content->sizeHint().height());
    }
    row->addWidget(scroll);
    m_scroll = scroll;
    // Filters installed later run first, so this one sees the wheel before the scroll area's own
    // handling.
    scroll->viewport()->installEventFilter(this);
    // A press anywhere else in the view counts as a tap outside the field being edited.
    content->installEventFilter(this);
    installEventFilter(this);
}

void AnalogOutputConfigWidget::onTextChanged(int i, const QString& text) {
    const QString message = iocfg::validateStopValue(text);
    formparts::setErrorText(errors[i], message);
    // A refused text is only marked, not rewritten, so the user can finish typing. With a limit of
    // 4095, the steps 4, 40 and 409 are stored at once, while 4096 leaves 409 in the buffer until
    // the field is left. An empty field also waits.
    if (message.isEmpty() && !text.isEmpty())
        _validateAndClampValue(i);
}

void AnalogOutputConfigWidget::_validateAndClampValue(int i) {
    if (i < 0 || i >= _controllers.size())
        return;
    QLineEdit* edit = _controllers[i];
    const QString typed = edit->text();
    const iocfg::ClampResult r = iocfg::clampStopValue(typed);
    if (r.value) {
        // setText() does not emit textEdited, so correcting the field does not lead back into
        // onTextChanged().
        if (typed != r.text)
            edit->setText(r.text);
        formparts::setErrorText(errors[i], iocfg::validateStopValue(edit->text()));
        // A value outside the range is kept in it, and the field says so.
        if (bool ok = false; typed.trimmed().toLongLong(&ok) != *r.value && ok)
            formparts::setErrorText(errors[i], tr("0\u2013%1; %2 was set to %3")
                                                   .arg(stopvalues::maxValue)
                                                   .arg(typed.trimmed())
                                                   .arg(*r.value));
        if (v.stopValues)
            iocfg::storeStopValue(*v.stopValues, i, *r.value);
    }
    if (v.onChanged)
        v.onChanged(v.stopValues ? *v.stopValues : QByteArray());
}

bool AnalogOutputConfigWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && m_scroll && watched == m_scroll->viewport()) {
        // The wheel moves the screen around the view; the form's own list scrolls by the wheel only
        // while one of its fields is being edited.
        const QWidget* focus = QApplication::focusWidget();
        // With the focus outside this view, the wheel goes to the nearest scroll area around it
        // and stops here. If there is none, the form handles it as usual.
        if (!(focus && isAncestorOf(focus)))
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* outer = qobject_cast<QAbstractScrollArea*>(w)) {
                    QCoreApplication::sendEvent(outer->viewport(), event);
                    return true;
                }
    }
    if (event->type() == QEvent::FocusOut) {
        // Objects that are not line edits cast to null, which is not in the list, so they give -1
        // and are passed over.
        const int i = _controllers.indexOf(qobject_cast<QLineEdit*>(watched));
        if (i >= 0)
            _validateAndClampValue(i);
    } else if (event->type() == QEvent::MouseButtonPress && !_controllers.contains(watched)) {
        // clearFocus() sends the focus-out at once, which comes back through this filter and
        // commits the field before the press itself is handled.
        for (QLineEdit* e : _controllers)
            if (e->hasFocus())
                e->clearFocus(); // the focus-out above stores the value
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tarvek
