#pragma once
// The navigation stack of the main window: the home page at the bottom, full-window pages pushed
// over it. Leaving a pushed page returns to the page below it.
//
//   pushPage(this, new CouplerCfgPage(...));   // from any widget of the window
//   popPage(this);                              // from the pushed page (or any widget on it)

#include <QStackedWidget>

#include <functional>

namespace tarvek {

class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    // homeFactory makes a fresh home page with the given parent, the stack (used at start and by
    // resetToHome()): the page is inside the window while it is built.
    explicit PageStack(std::function<QWidget*(QWidget*)> homeFactory, QWidget* parent = nullptr);
    // Pages go top first, so a pushed page never outlives the home page it was opened from.
    ~PageStack() override;

    // The stack that holds `context` (or the stack of its window); nullptr when there is none.
    static PageStack* of(QWidget* context);

    void push(QWidget* page);    // takes ownership, shows it
    void pop();                  // removes and deletes the top page; the home page stays
    void popPage(QWidget* page); // removes `page` and every page above it
    void popToHome();            // removes every page above the home page
    void resetToHome();          // replaces the whole stack with a new home page
    QWidget* home() const;
    QWidget* top() const;
    int depth() const { return count(); }

Q_SIGNALS:
    // The home page is on top again (after a pop or a reset); it rebuilds from the coupler.
    void homeShown();

private:
    std::function<QWidget*(QWidget*)> m_homeFactory;
};

// Convenience forms that find the stack from any widget of the window. No-ops without a stack.
void pushPage(QWidget* context, QWidget* page);
void popPage(QWidget* context);
void popToHome(QWidget* context);

} // namespace tarvek
