#include "ui/widgets/Assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace tarvek {

QString resolveAsset(const QString& relativePath) {
    if (relativePath.isEmpty())
        return QString();
    QStringList roots{QCoreApplication::applicationDirPath(), QDir::currentPath()};
#ifdef TARVEK_ASSET_ROOT
    roots << QStringLiteral(TARVEK_ASSET_ROOT);
#endif
    if (QFileInfo(relativePath).isAbsolute())
        return QFileInfo::exists(relativePath) ? relativePath : QString();
    for (const QString& root : roots) {
        const QString candidate = QDir(root).filePath(relativePath);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QPixmap loadAsset(const QString& relativePath) {
    QPixmap pm;
    const QString key = QStringLiteral("tarvek-asset:") + relativePath;
    if (QPixmapCache::find(key, &pm))
        return pm;
    const QString file = resolveAsset(relativePath);
    if (file.isEmpty())
        return QPixmap();
    // The format is the one the name states. Left to guess, the reader would load every image
    // format plugin installed and ask each one, which costs more than the picture itself.
    QImageReader reader(file, QFileInfo(file).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    pm = QPixmap::fromImage(reader.read());
    if (pm.isNull())
        return QPixmap();
    QPixmapCache::insert(key, pm);
    return pm;
}

QString modelImagePath(const QString& modelCode) {
    return QStringLiteral("assets/images/") + modelCode + QStringLiteral(".png");
}

} // namespace tarvek
