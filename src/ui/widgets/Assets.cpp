#include "ui/widgets/Assets.h"

#include "modules/Catalogue.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace tarvek {

QString assetResource(const QString& relativePath) {
    if (relativePath.isEmpty())
        return QString();
    if (relativePath.startsWith(QLatin1String(":/")))
        return relativePath;
    return QStringLiteral(":/") + relativePath;
}

QPixmap loadAsset(const QString& relativePath) {
    QPixmap pm;
    const QString resource = assetResource(relativePath);
    if (resource.isEmpty())
        return pm;
    const QString key = QStringLiteral("tarvek-asset:") + resource;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // The format is the one the name states. Left to guess, the reader would load every image
    // format plugin installed and ask each one, which costs more than the picture itself.
    QImageReader reader(resource, QFileInfo(resource).suffix().toLower().toLatin1());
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

const QList<int>& applicationIconSizes() {
    static const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

namespace {
QString iconResource(int size) {
    return QStringLiteral(":/icons/tarvek-configurator-%1.png").arg(size);
}
} // namespace

const QList<int>& windowIconSizes() {
    // Title bars, task bars and window switchers; the larger sizes are the menu's, from the
    // installed icon theme. Each size given here is decoded at start and sent to the X server.
    static const QList<int> sizes{16, 24, 32, 48, 64};
    return sizes;
}

QIcon applicationIcon() {
    // Not QIcon::addFile: it asks the reader for the file's format, and the reader then loads and
    // asks every image format plugin installed (with their libraries, about 1.5 MiB at start).
    QIcon icon;
    for (int size : windowIconSizes())
        icon.addPixmap(loadAsset(iconResource(size)));
    return icon;
}

QStringList requiredPictureResources() {
    QStringList list{assetResource(couplerImagePath), assetResource(logoImagePath)};
    for (const ModelInfo& m : moduleCatalogue())
        list << assetResource(modelImagePath(m.code));
    for (int size : applicationIconSizes())
        list << iconResource(size);
    return list;
}

} // namespace tarvek
