#include "ui/shell/Keyboard.h"

#include "ui/device_selection/InitialMenuOptionsPage.h"
#include "ui/module_config/MyHomePage.h"
#include "ui/shell/AppSideMenu.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace tarvek {

namespace {

constexpr int ringWidth = 2;

// The frame around the focused widget: a child of that widget's window, on top of everything in
// it, transparent for the mouse.
class FocusRing : public QWidget {
public:
    FocusRing() : QWidget(nullptr) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

    void follow(QWidget* target) {
        for (QWidget* w : m_watched)
            if (w)
                w->removeEventFilter(this);
        m_watched.clear();
        m_target = target;
        if (!target) {
            hide();
            return;
        }
        for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            w->installEventFilter(this);
            m_watched << w;
        }
        if (parentWidget() != target->window())
            setParent(target->window());
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::primary(), ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(m_ring).adjusted(1, 1, -1, -1), 5, 5);
    }

private:
    void place() {
        QWidget* t = m_target;
        QWidget* window = parentWidget();
        if (!t || !window || t->window() != window || !t->isVisible()) {
            hide();
            return;
        }
        // The target's rectangle in the window, grown by the ring, cut to what its ancestors show.
        const QRect own(t->mapTo(window, QPoint(0, 0)), t->size());
        QRect shown = own.adjusted(-ringWidth - 1, -ringWidth - 1, ringWidth + 1, ringWidth + 1);
        for (QWidget* a = t->parentWidget(); a && a != window; a = a->parentWidget())
            shown &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        if (shown.isEmpty()) {
            hide();
            return;
        }
        setGeometry(shown);
        m_ring = QRect(own.topLeft() - shown.topLeft(), own.size())
                     .adjusted(-ringWidth - 1, -ringWidth - 1, ringWidth + 1, ringWidth + 1);
        show();
        raise();
        update();
    }

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    QRect m_ring;
};

QPointer<FocusRing>& ring() {
    static QPointer<FocusRing> r;
    return r;
}

// Enter on a focused button presses it; the focus ring follows the keyboard focus.
class KeyboardSupport : public QObject {
public:
    explicit KeyboardSupport(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) { showRingAt(now); });
    }

    ~KeyboardSupport() override {
        if (ring() && !ring()->parent())
            delete ring().data();
    }

    static void showRingAt(QWidget* w) {
        if (!ring() && !w)
            return;
        if (!ring())
            ring() = new FocusRing; // a child of the focused widget's window from the first follow()
        // Whatever has the focus: a field, button, card or menu entry. A click shows where it went
        // by itself, so the ring is for focus that came from the keyboard or the program.
        ring()->follow(w && w != ring() && lastReason() != Qt::MouseFocusReason ? w : nullptr);
    }

    static Qt::FocusReason& lastReason() {
        static Qt::FocusReason r = Qt::OtherFocusReason;
        return r;
    }

    // A dialog that had the keyboard closes: the window under it asks for the keyboard again.
    // The window manager would move it there by itself, but one that had not yet given the
    // keyboard to the dialog (a quick Esc on a busy desktop) leaves it where it was, and the
    // program's windows then wait for a focus that never comes: keys would go nowhere until a
    // click. A dialog closed while the user works elsewhere takes nothing from them.
    static void handBackKeyboard(QObject* watched) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // By now the application has no active widget window; the window system's focus is still
        // the dialog's window.
        if (!dialog || !dialog->windowHandle() || QGuiApplication::focusWindow() != dialog->windowHandle())
            return;
        QPointer<QWidget> under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        QTimer::singleShot(0, qApp, [under] {
            if (under && under->isVisible() && !under->isMinimized())
                under->activateWindow();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus-in comes before the focus-changed signal: remember why the focus moves.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            lastReason() = static_cast<QFocusEvent*>(event)->reason();
        if (event->type() == QEvent::Hide)
            handBackKeyboard(watched);
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || button != QApplication::focusWidget() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void installKeyboardSupport() {
    static QPointer<KeyboardSupport> installed;
    if (installed)
        return;
    installed = new KeyboardSupport(qApp);
    KeyboardSupport::showRingAt(QApplication::focusWidget());
}

QWidget* focusRingTarget() {
    return ring() ? ring()->target() : nullptr;
}

QWidget* focusRing() {
    return ring();
}

QKeySequence shortcutFor(const QString& action) {
    if (action == QLatin1String("openFile"))
        return QKeySequence(Qt::CTRL | Qt::Key_O);
    if (action == QLatin1String("export"))
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    if (action == QLatin1String("scan"))
        return QKeySequence(Qt::Key_F5);
    if (action == QLatin1String("back"))
        return QKeySequence(Qt::Key_Escape);
    if (action == QLatin1String("quit"))
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    return QKeySequence();
}

QString withShortcut(const QString& label, const QString& action) {
    const QKeySequence keys = shortcutFor(action);
    if (keys.isEmpty())
        return label;
    return QStringLiteral("%1 (%2)").arg(label, keys.toString(QKeySequence::NativeText));
}

void installWindowShortcuts(MyApp* window) {
    QPointer<MyApp> w(window);
    // The home page when it is the page shown, else null.
    auto shownHome = [w]() -> MyHomePage* {
        if (!w)
            return nullptr;
        PageStack* stack = w->pageStack();
        auto* home = qobject_cast<MyHomePage*>(stack->home());
        return home && stack->top() == home ? home : nullptr;
    };
    auto add = [window](const QString& action, std::function<void()> run) {
        auto* s = new QShortcut(shortcutFor(action), window);
        s->setObjectName(action + QStringLiteral("Shortcut"));
        QObject::connect(s, &QShortcut::activated, window, std::move(run));
    };
    add(QStringLiteral("openFile"), [shownHome] {
        MyHomePage* home = shownHome();
        if (!home)
            return;
        AppSideMenu* menu = home->sideMenu();
        if (menu->isItemActive(QStringLiteral("openOfflineConfigurationFile")))
            menu->tap(QStringLiteral("openOfflineConfigurationFile"));
        else if (menu->isItemActive(QStringLiteral("importConfig")))
            menu->tap(QStringLiteral("importConfig"));
    });
    add(QStringLiteral("export"), [shownHome] {
        if (MyHomePage* home = shownHome();
            home && home->sideMenu()->isItemActive(QStringLiteral("exportConfig")))
            home->sideMenu()->tap(QStringLiteral("exportConfig"));
    });
    add(QStringLiteral("scan"), [shownHome] {
        if (MyHomePage* home = shownHome())
            if (InitialMenuOptionsPage* selection = home->deviceSelection();
                selection && !selection->isScanning())
                selection->scan();
    });
    add(QStringLiteral("back"), [w] {
        if (!w)
            return;
        PageStack* stack = w->pageStack();
        if (stack->top() == stack->home())
            return;
        if (auto* back = stack->top()->findChild<QAbstractButton*>(QStringLiteral("backButton")))
            back->click();
    });
    add(QStringLiteral("quit"), [w] {
        if (w)
            w->close();
    });
}

} // namespace tarvek
