#pragma once
// Small building blocks shared by the editing screens: the information icon with its tooltip,
// the red message line under a field, and the module picture frame.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace tarvek::formparts {

// A round "i" whose tooltip shows `tooltip` (white text, size 16).
QLabel* makeInfoIcon(const QString& tooltip, QWidget* parent);
void setInfoIconColor(QLabel* icon, const QColor& color);

// The style sheet piece that makes tooltips of a widget tree white on dark grey, size 16.
QString tooltipStyle();

// The red message line under a field (hidden while empty).
QLabel* makeErrorLine(QWidget* parent);
void setErrorText(QLabel* line, const QString& text);

// The module picture ("assets/images/X.png", from the program's resources) in a grey frame
// (3 wide), scaled to fit w x h. A model without a picture shows its code drawn on a grey plate,
// so the screen keeps its layout; the label's property "pictureLoaded" tells which it shows.
QLabel* makeModulePicture(const QString& imagePath, int w, int h, QWidget* parent);

} // namespace tarvek::formparts
