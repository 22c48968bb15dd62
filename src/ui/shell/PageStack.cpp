/*
 * Uses the order of a QStackedWidget as the navigation history: index 0 is home, the last index is
 * the page on top, and count() is the depth. The free functions look the stack up through of().
 * popToHome() and popPage() work by repeated pop(), so they share its deletion and its homeShown()
 * signal, which comes once, when home is reached.
 */
#include "ui/shell/PageStack.h"

#include <QApplication>

namespace tarvek {

PageStack::PageStack(std::function<QWidget*(QWidget*)> homeFactory, QWidget* parent)
    : QStackedWidget(parent), m_homeFactory(std::move(homeFactory)) {
    setObjectName(QStringLiteral("pageStack"));
    if (m_homeFactory)
        addWidget(m_homeFactory(this));
}

PageStack::~PageStack() {
    // removeWidget() leaves the page a child of the stack, and Qt's own clean-up would delete the
    // children oldest first, home before the rest.
    while (count() > 0) {
        QWidget* page = widget(count() - 1);
        removeWidget(page);
        delete page;
    }
}

PageStack* PageStack::of(QWidget* context) {
    for (QWidget* w = context; w; w = w->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(w))
            return s;
    if (context)
        if (auto* s = context->window()->findChild<PageStack*>())
            return s;
    // A dialog is its own window: fall back to the application's main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = top->findChild<PageStack*>())
            return s;
    return nullptr;
}

void PageStack::push(QWidget* page) {
    addWidget(page);
    setCurrentWidget(page);
    // The keyboard goes with the user to the new page: its first control that takes Tab.
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w);
         w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void PageStack::pop() {
    if (count() <= 1)
        return;
    QWidget* page = widget(count() - 1);
    removeWidget(page);
    // Deferred, because the call may come from a button on this very page whose signal is still
    // running.
    page->deleteLater();
    setCurrentIndex(count() - 1);
    if (count() == 1)
        Q_EMIT homeShown();
}

void PageStack::popToHome() {
    while (depth() > 1)
        pop();
}

void PageStack::popPage(QWidget* page) {
    int index = -1;
    // Climbs from a widget on the page to the ancestor that is itself in the stack. With home, A
    // and B stacked, a button on A gives index 1, and the loop below pops B, then A. Index 0 is
    // home, which stays.
    for (QWidget* w = page; w && index < 0; w = w->parentWidget())
        index = indexOf(w);
    if (index <= 0)
        return;
    while (count() > index)
        pop();
}

void PageStack::resetToHome() {
    // Home goes too. Deletion is deferred, so the old pages still exist while the factory builds
    // the new home.
    while (count() > 0) {
        QWidget* page = widget(count() - 1);
        removeWidget(page);
        page->deleteLater();
    }
    if (m_homeFactory)
        addWidget(m_homeFactory(this));
    setCurrentIndex(0);
    Q_EMIT homeShown();
}

QWidget* PageStack::home() const {
    return count() ? widget(0) : nullptr;
}
QWidget* PageStack::top() const {
    return count() ? widget(count() - 1) : nullptr;
}

void pushPage(QWidget* context, QWidget* page) {
    if (auto* s = PageStack::of(context))
        s->push(page);
}

void popPage(QWidget* context) {
    if (auto* s = PageStack::of(context))
        s->popPage(context);
}

void popToHome(QWidget* context) {
    if (auto* s = PageStack::of(context))
        s->popToHome();
}

} // namespace tarvek
