// The home page's side of a lost connection: the coupler's onConnectionLost hook reports it, the
// page shows it once and keeps the station as offline work.

#include "ui/module_config/MyHomePage.h"

#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/iocheck/IoCheckPage.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QMetaObject>
#include <QPointer>

namespace tarvek {

void MyHomePage::watchLink() {
    // A connection shown online is reported lost once: the coupler's onConnectionLost hook says
    // when (peer closed, socket error, expired request deadline); a new connection arms it again.
    if (coupler.isConnected)
        m_linkUp = true;
}

void MyHomePage::connectionLost(const QString& reason) {
    // Never from inside the link's own handlers: the disconnect below closes that link.
    QPointer<MyHomePage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, reason] {
            if (self)
                self->handleConnectionLost(reason);
        },
        Qt::QueuedConnection);
}

void MyHomePage::handleConnectionLost(const QString& reason) {
    if (!m_linkUp)
        return; // already handled, or the user disconnected first
    PageStack* stack = PageStack::of(this);
    if (stack) {
        // A firmware transfer reconnects on its own and reports its own outcome.
        for (int i = 1; i < stack->depth(); ++i)
            if (qobject_cast<UpdateFirmwarePage*>(stack->widget(i))) {
                diagLog(QStringLiteral("Connection lost during the firmware update: ") + reason);
                return;
            }
        // The I/O check connects again on its own and says so; if it closes while the link is
        // still down, it reports the loss here then.
        for (int i = 1; i < stack->depth(); ++i)
            if (qobject_cast<IoCheckPage*>(stack->widget(i))) {
                diagLog(QStringLiteral("Connection lost during the I/O check: ") + reason);
                return;
            }
    }
    m_linkUp = false;
    diagLog(QStringLiteral("Connection lost: ") + reason);
    coupler.disconnect();
    // The station stays on screen as offline work: it can still be looked at and exported, and
    // nothing of it reaches a device until the user connects again.
    if (!coupler.slots.empty()) {
        coupler.context = ContextOptions::offlineMode;
        m_offlineFrom = (coupler.alias.isEmpty() ? tr("(no alias)") : coupler.alias) +
                        QStringLiteral(" \u00b7 ") + coupler.ip;
    }
    if (stack && stack->home() == this)
        stack->popToHome();
    showToast(this, tr("Connection lost: ") + reason, theme::red(), 5);
    rebuild();
}

} // namespace tarvek
