#pragma once
// Pictures shipped with the program, named as the rest of the program names them
// ("assets/images/TARVEK.png"). The build copies the assets folder next to the executable;
// a name is looked up there first, then relative to the working folder, then in the source tree.

#include <QPixmap>
#include <QString>

namespace tarvek {

// The file that holds the asset, or "" when none is found.
QString resolveAsset(const QString& relativePath);

// The picture (cached); a null pixmap when it cannot be loaded.
QPixmap loadAsset(const QString& relativePath);

// "assets/images/" + model code + ".png", and the two fixed pictures.
QString modelImagePath(const QString& modelCode);
inline const QString couplerImagePath = QStringLiteral("assets/images/TARVEK.png");
inline const QString logoImagePath = QStringLiteral("assets/images/velmora_logo.png");
// The logo at the size the device selection screen shows it (logoShownSize), stored so.
inline const QString logoShownImagePath = QStringLiteral("assets/images/velmora_logo_280x180.png");
inline constexpr QSize logoShownSize(280, 180);

} // namespace tarvek
