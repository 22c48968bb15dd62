/*
 * Builds the title strip as a child of the page, so it is destroyed with the page, and wires its
 * arrow to popPage(), which finds the stack from the page and removes that page with whatever lies
 * above it.
 */
#include "ui/shell/PageBar.h"

#include "ui/shell/Keyboard.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace tarvek {

QWidget* makePageBar(QWidget* page, const QString& title) {
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("pageBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The label and tool button rules reach descendants of the bar, so buttons that a page adds to
    // the layout later get the same white look.
    bar->setStyleSheet(
        QStringLiteral("QWidget#pageBar { background: %1; }"
                       "QLabel { color: white; font-size: 20px; font-weight: 600; }"
                       "QToolButton { border: none; color: white; font-size: 22px; padding: 4px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 4px; }")
            .arg(theme::css(theme::primary())));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(
        withShortcut(QCoreApplication::translate("tarvek::PageBar", "Back"), QStringLiteral("back")));
    back->setAccessibleName(QCoreApplication::translate("tarvek::PageBar", "Back"));
    QPointer<QWidget> guard(page);
    // The click ends in deleteLater() on the page, so the button outlives its own signal.
    QObject::connect(back, &QToolButton::clicked, bar, [guard] {
        if (guard)
            popPage(guard);
    });
    row->addWidget(back);
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("pageTitle"));
    row->addWidget(label, 1);
    return bar;
}

} // namespace tarvek
