#pragma once
// An indeterminate progress circle: a rotating arc in the primary colour.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tarvek {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 32, QWidget* parent = nullptr);
    void setColor(const QColor& c) { m_color = c; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    QColor m_color;
};

} // namespace tarvek
