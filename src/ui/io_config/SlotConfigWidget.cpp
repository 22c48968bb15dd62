/*
 * Builds a fixed-size framed row with an optional module picture and a notice text.
 */
#include "ui/io_config/SlotConfigWidget.h"

#include "ui/system_config/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarvek {

SlotConfigWidget::SlotConfigWidget(QString imagePath, bool showImage, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("SlotConfigWidget"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border around the text as well.
    setStyleSheet(QStringLiteral("QFrame#SlotConfigWidget { background: white; border: 2px solid black; }"));
    auto* row = new QHBoxLayout(this);
    // These margins match the 2 px border, so the children do not cover it.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    if (showImage)
        row->addWidget(formparts::makeModulePicture(imagePath, 170, 500, this));
    auto* text = new QLabel(tr("No Config Needed"), this);
    text->setObjectName(QStringLiteral("noConfigLabel"));
    text->setAlignment(Qt::AlignCenter);
    text->setFixedSize(400, 500);
    text->setStyleSheet(QStringLiteral("color: #607d8b; font-size: 18px; font-weight: 600;"));
    row->addWidget(text);
}

} // namespace tarvek
