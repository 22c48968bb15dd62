#include "ui/shell/FileDialogs.h"

#include <QFileDialog>

#include <deque>

namespace tarvek::FileDialogs {

namespace {
std::deque<QString>& queue() {
    static std::deque<QString> q;
    return q;
}

bool takeNext(QString* path) {
    if (queue().empty())
        return false;
    *path = queue().front();
    queue().pop_front();
    return true;
}
} // namespace

QString getSaveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                        const QString& filter) {
    QString path;
    if (takeNext(&path))
        return path;
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, filter);
}

QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    QString path;
    if (takeNext(&path))
        return path;
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

void setNextPath(const QString& path) {
    queue().push_back(path);
}
bool hasPending() {
    return !queue().empty();
}
void clear() {
    queue().clear();
}

} // namespace tarvek::FileDialogs
