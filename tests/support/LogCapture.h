#pragma once
// Records the program's log lines (every Qt logging category) while alive.

#include <QString>
#include <QStringList>

namespace testsupport {

class LogCapture {
public:
    // Enables the finest level of the named categories for the capture's lifetime.
    explicit LogCapture(const QStringList& debugCategories = {});
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;                        // every message, in order
    QStringList lines(const QString& category) const; // messages of one category
    bool contains(const QString& text) const;         // some line equals text
    bool containsPrefix(const QString& prefix) const; // some line starts with prefix
    void clear();
};

} // namespace testsupport
