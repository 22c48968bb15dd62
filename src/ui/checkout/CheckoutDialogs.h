#pragma once
// The dialogs of checkout mode: the details of a new checkout (the person's name, plant, project
// and the station file it is made from), a point's manual answer (Pass, Fail or Skip with a
// note) and the person's name when a resumed checkout has none.

#include <QDialog>
#include <QString>

class QLineEdit;
class QLabel;

namespace tarvek {

class CheckoutStartDialog : public QDialog {
    Q_OBJECT
public:
    // stationFile: the station file suggested (the last one opened or exported), may be empty.
    explicit CheckoutStartDialog(const QString& stationFile, QWidget* parent = nullptr);
    QString person() const;
    QString plant() const;
    QString project() const;
    QString stationFile() const;
    // Test and caller access to the fields ("personEdit", "plantEdit", "projectEdit", "stationFileEdit").
    QLineEdit* personEdit() const { return m_person; }

private:
    QLineEdit* m_person = nullptr;
    QLineEdit* m_plant = nullptr;
    QLineEdit* m_project = nullptr;
    QLineEdit* m_station = nullptr;
    QLabel* m_hint = nullptr;
};

// Pass / Fail / Skip with a note; the result is one of the codes below (Rejected: cancelled).
class CheckoutMarkDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { passResult = 10, failResult = 11, skipResult = 12 };
    // title: the point ("DI-101 · Slot 1 channel 3"); question: what is asked, may be empty.
    CheckoutMarkDialog(const QString& title, const QString& question, const QString& note, bool allowSkip,
                       QWidget* parent = nullptr);
    QString note() const;

private:
    QLineEdit* m_note = nullptr;
};

// The person's name, asked once per checkout.
class CheckoutNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit CheckoutNameDialog(QWidget* parent = nullptr);
    QString person() const;

private:
    QLineEdit* m_person = nullptr;
};

} // namespace tarvek
