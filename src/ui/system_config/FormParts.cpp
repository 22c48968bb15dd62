/*
 * Builds and updates the labels of the editing screens, each created as a child of the given
 * parent, which then owns it. The style sheets of the icon and the picture frame select by object
 * name, so a name and its selector must change together. Later changes go through the setters,
 * which expect a label from the matching maker.
 */
#include "ui/system_config/FormParts.h"

#include "ui/shell/Theme.h"
#include "ui/widgets/Assets.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tarvek::formparts {

QString tooltipStyle() {
    return QStringLiteral("QToolTip { color: white; background-color: #37474f; border: none; padding: 6px; "
                          "font-size: 16px; }");
}

QLabel* makeInfoIcon(const QString& tooltip, QWidget* parent) {
    auto* icon = new QLabel(QStringLiteral("i"), parent);
    icon->setObjectName(QStringLiteral("infoIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(20, 20);
    icon->setToolTip(tooltip);
    icon->setCursor(Qt::WhatsThisCursor);
    setInfoIconColor(icon, theme::primary());
    return icon;
}

// Replaces the label's whole style sheet, so the tooltip rules are appended again each time. The
// radius of 10 is half the icon's fixed side of 20, which makes it a circle.
void setInfoIconColor(QLabel* icon, const QColor& color) {
    icon->setStyleSheet(QStringLiteral("QLabel#infoIcon { color: white; background: %1; border-radius: 10px; "
                                       "font: bold italic 13px 'serif'; }")
                            .arg(theme::css(color)) +
                        tooltipStyle());
}

QLabel* makeErrorLine(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("errorLine"));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::red())));
    // Hidden explicitly, so that showing the parent does not show an empty line.
    l->setVisible(false);
    return l;
}

void setErrorText(QLabel* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

QLabel* makeModulePicture(const QString& imagePath, int w, int h, QWidget* parent) {
    auto* pic = new QLabel(parent);
    pic->setObjectName(QStringLiteral("modulePicture"));
    pic->setFixedSize(w, h);
    pic->setAlignment(Qt::AlignCenter);
    pic->setStyleSheet(
        QStringLiteral("QLabel#modulePicture { border: 3px solid #9e9e9e; background: white; }"));
    QPixmap pm = loadAsset(imagePath);
    // Recorded before the placeholder replaces pm, since pm is then no longer null in either case.
    pic->setProperty("pictureLoaded", !pm.isNull());
    if (pm.isNull()) {
        // Placeholder: the model code on a grey plate.
        pm = QPixmap(w - 6, h - 6);
        pm.fill(QColor(0xec, 0xef, 0xf1));
        QPainter p(&pm);
        p.setPen(QColor(0x45, 0x5a, 0x64));
        QFont f = p.font();
        f.setBold(true);
        f.setPointSize(16);
        p.setFont(f);
        const QString code = QFileInfo(imagePath).completeBaseName();
        p.drawRect(pm.rect().adjusted(14, 14, -15, -15));
        p.drawText(pm.rect(), Qt::AlignCenter, code.isEmpty() ? QStringLiteral("?") : code);
        // Painting has to end before the label takes the pixmap.
        p.end();
        pic->setPixmap(pm);
    } else {
        // The border takes 3 pixels on each side: a 120 x 90 label leaves 114 x 84, where a 200 x
        // 100 picture becomes 114 x 57.
        pic->setPixmap(pm.scaled(w - 6, h - 6, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return pic;
}

} // namespace tarvek::formparts
