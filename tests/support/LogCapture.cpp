/*
 * Diverts Qt's log messages into one global buffer guarded by a mutex. Captures may overlap: the
 * first clears the buffer and installs the handler, the last restores the previous one, and those
 * in between share the same lines.
 */
#include "LogCapture.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QPair>
#include <QVector>

namespace testsupport {
namespace {
QMutex g_mutex;
QVector<QPair<QString, QString>> g_lines;
QtMessageHandler g_previous = nullptr;
int g_active = 0;

// Messages are stored and not passed on to the previous handler. Qt may call this from any thread,
// hence the lock.
void handler(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
    QMutexLocker lock(&g_mutex);
    g_lines.append({QString::fromUtf8(ctx.category ? ctx.category : ""), msg});
}
} // namespace

LogCapture::LogCapture(const QStringList& debugCategories) {
    QMutexLocker lock(&g_mutex);
    if (g_active++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(handler);
    }
    QString rules;
    for (const auto& c : debugCategories)
        rules += c + ".debug=true\n";
    // setFilterRules replaces the earlier rules, so a nested capture that names categories
    // overrides those of the outer one until the last capture resets them.
    if (!rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture() {
    QMutexLocker lock(&g_mutex);
    if (--g_active == 0) {
        qInstallMessageHandler(g_previous);
        QLoggingCategory::setFilterRules(QString());
    }
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    QStringList out;
    for (const auto& l : g_lines)
        out << l.second;
    return out;
}

QStringList LogCapture::lines(const QString& category) const {
    QMutexLocker lock(&g_mutex);
    QStringList out;
    for (const auto& l : g_lines)
        if (l.first == category)
            out << l.second;
    return out;
}

bool LogCapture::contains(const QString& text) const {
    // Must not hold g_mutex here: lines() takes it, and it is not recursive.
    return lines().contains(text);
}

bool LogCapture::containsPrefix(const QString& prefix) const {
    for (const auto& l : lines())
        if (l.startsWith(prefix))
            return true;
    return false;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

} // namespace testsupport
