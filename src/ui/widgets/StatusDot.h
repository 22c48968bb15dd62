#pragma once
// A small filled circle with a thin grey rim; its tooltip names what the colour means.

#include <QColor>
#include <QWidget>

namespace tarvek {

class StatusDot : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(int diameter = 12, QWidget* parent = nullptr);
    void setStatus(const QColor& color, const QString& text);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color = Qt::gray;
};

} // namespace tarvek
