#pragma once
// The view of a module with nothing to configure: its picture beside "No Config Needed".

#include <QFrame>

namespace tarvek {

class SlotConfigWidget : public QFrame {
    Q_OBJECT
public:
    SlotConfigWidget(QString imagePath, bool showImage, QWidget* parent = nullptr);
};

} // namespace tarvek
