#pragma once
// The program's icons, drawn with QPainter in a given colour so that no icon theme or image file
// is needed. Each is a simple line drawing on a 24 x 24 grid.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tarvek {

enum class IconKind {
    settings,     // gear
    swapArrows,   // two opposed arrows
    list,         // list lines
    save,         // floppy disk
    upload,       // file with an up arrow
    systemUpdate, // device with a down arrow
    copyFile,     // two sheets (outlined)
    openFile,     // open folder
    logout,       // door with an arrow
    info,         // circled i
    bulb,         // light bulb (filled)
    link,         // chain link
    warning,      // triangle with !
    send,         // paper plane
    add,          // plus
    close,        // cross
    deleteBin,    // waste bin
    network,      // three connected nodes
    sensors,      // radiating waves
    copy,         // two overlapping rectangles
    chevronsLeft, // double arrow to the left
    chevronsRight,
    brokenImage, // picture with a crack
    check,       // tick
};

// The drawing as a picture of `size` x `size` (for labels), at the screens' pixel ratio.
QPixmap iconPixmap(IconKind kind, const QColor& color, int size = 24);
// The drawing as an icon (for buttons and actions), drawn whenever it is shown at the size and
// pixel ratio it is shown at, at most `size`; nothing is kept in memory. Disabled, it is grey.
QIcon icon(IconKind kind, const QColor& color, int size = 24);
// The same, but disabled it takes the style's disabled look of the drawing (as an icon made from
// a picture does).
QIcon styledIcon(IconKind kind, const QColor& color, int size = 24);

} // namespace tarvek
