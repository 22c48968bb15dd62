#pragma once
// A small question dialog: a bold title, a message and a row of answer buttons, each closing the
// dialog with its own result code. Used for "Confirm Deletion" and "DHCP Configuration Warning".

#include <QColor>
#include <QDialog>
#include <QList>

namespace tarvek {

struct Answer {
    QString text;
    QString objectName;
    int result;
    QColor color;
    bool filled = false;
};

class QuestionDialog : public QDialog {
    Q_OBJECT
public:
    QuestionDialog(const QString& title, const QString& message, const QList<Answer>& answers,
                   QWidget* parent = nullptr);
};

} // namespace tarvek
