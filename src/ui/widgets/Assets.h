#pragma once
// Pictures built into the program as Qt resources (src/ui/CMakeLists.txt lists them). The rest of
// the program names a picture as "assets/images/TARVEK.png"; that name is read from the resource
// ":/assets/images/TARVEK.png". Nothing is looked up in the file system, so an installed program
// shows the same pictures as one started from the build tree.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tarvek {

// The resource that holds a picture named "assets/images/X.png" (":/assets/images/X.png").
QString assetResource(const QString& relativePath);

// The picture (cached); a null pixmap when the program holds no such picture.
QPixmap loadAsset(const QString& relativePath);

// "assets/images/" + model code + ".png", and the two fixed pictures.
QString modelImagePath(const QString& modelCode);
inline const QString couplerImagePath = QStringLiteral("assets/images/TARVEK.png");
inline const QString logoImagePath = QStringLiteral("assets/images/velmora_logo.png");
// The logo at the size the device selection screen shows it (logoShownSize), stored so.
inline const QString logoShownImagePath = QStringLiteral("assets/images/velmora_logo_280x180.png");
inline constexpr QSize logoShownSize(280, 180);

// The window's icon, in the sizes of windowIconSizes() (null when none is built in).
QIcon applicationIcon();
// The icon sizes built in (":/icons/tarvek-configurator-N.png").
const QList<int>& applicationIconSizes();
// The sizes the window's own icon carries (a subset of applicationIconSizes()).
const QList<int>& windowIconSizes();

// Every picture the window can show: the coupler, the logo, one per catalogue model, and each
// size of the application icon. Used by the start-up check.
QStringList requiredPictureResources();

} // namespace tarvek
