/*
 * Builds the whole dialog in the constructor and keeps no state of its own: a click ends the
 * dialog through done() with the answer's code, and that code is what the caller gets back as the
 * dialog's result.
 */
#include "ui/module_config/QuestionDialog.h"

#include "ui/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

QuestionDialog::QuestionDialog(const QString& title, const QString& message, const QList<Answer>& answers,
                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setStyleSheet(QStringLiteral(
        "QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(26, 22, 26, 16);
    col->setSpacing(14);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("dialogTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 700;"));
    col->addWidget(t);
    auto* m = new QLabel(message, this);
    m->setObjectName(QStringLiteral("message"));
    m->setWordWrap(true);
    // The width limit gives word wrap something to wrap against, so a long message grows downwards
    // instead of widening the dialog.
    m->setMaximumWidth(520);
    m->setStyleSheet(QStringLiteral("font-size: 15px;"));
    col->addWidget(m);
    auto* row = new QHBoxLayout;
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right edge in list order.
    row->addStretch();
    for (const Answer& a : answers) {
        auto* b = new QPushButton(a.text, this);
        b->setObjectName(a.objectName);
        b->setCursor(Qt::PointingHandCursor);
        if (a.filled)
            b->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                               " padding: 9px 18px; font-size: 15px; font-weight: 600; }")
                    .arg(theme::css(a.color)));
        else
            b->setStyleSheet(
                QStringLiteral(
                    "QPushButton { background: transparent; color: %1; border: none; border-radius: 6px;"
                    " padding: 9px 16px; font-size: 15px; font-weight: 600; }"
                    "QPushButton:hover { background: #eef2f7; }")
                    .arg(theme::css(a.color)));
        // The code is copied out because the reference into the answers list may be dead by the
        // time of the click. Escape ends a QDialog with result 0, so an answer that uses 0 cannot
        // be told apart from dismissal.
        const int result = a.result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(b);
    }
    col->addLayout(row);
}

} // namespace tarvek
