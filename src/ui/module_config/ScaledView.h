#pragma once
// Shows a widget scaled down to fit the available width (never scaled up), still interactive;
// scrolls vertically when the scaled widget is taller than the room. Used for a module's
// configuration view inside its container on the station row.

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace tarvek {

class ScaledView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ScaledView(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    double scaleFactor() const { return m_scale; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fit();
    QWidget* m_content;
    QGraphicsProxyWidget* m_proxy;
    double m_scale = 1.0;
};

} // namespace tarvek
