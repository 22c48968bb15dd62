/*
 * Finds the seams object owned directly by a widget or its nearest ancestor that has one, and
 * falls back to default timings when the walk up finds none.
 */
#include "ui/shell/WindowSeams.h"

#include <QWidget>

namespace tarvek {

WindowSeams::WindowSeams(QObject* parent, UiTimings timings) : QObject(parent), timings(timings) {
    setObjectName(QStringLiteral("windowSeams"));
}

WindowSeams* WindowSeams::find(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* s = w->findChild<WindowSeams*>(QString(), Qt::FindDirectChildrenOnly))
            return s;
    return nullptr;
}

UiTimings WindowSeams::timingsFor(const QWidget* w) {
    const WindowSeams* s = find(w);
    return s ? s->timings : UiTimings{};
}

} // namespace tarvek
