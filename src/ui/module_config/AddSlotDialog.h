#pragma once
// "Add a Slot": the catalogue's visible models in six expandable groups, with a picture preview
// of the model under the pointer. A tap adds the model to the coupler (at most 8 slots).

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QMap>

#include <functional>

class QLabel;

namespace tarvek {

class Tarvek;

class AddSlotDialog : public QDialog {
    Q_OBJECT
public:
    AddSlotDialog(Tarvek& coupler, std::function<void()> onAdded, QWidget* parent = nullptr);

    static inline const QString maxSlotsText =
        QStringLiteral(QT_TRANSLATE_NOOP("tarvek::AddSlotDialog", "Maximum number of slots reached"));

    // A tap on a model's row (also used by tests). True when the module was added.
    bool chooseModel(const QString& code);
    // Expands or collapses a group (by its label).
    void setGroupExpanded(const QString& label, bool expanded);
    QString hoveredModel() const { return _hoveredModel; }
    void setHoveredModel(const QString& code);
    bool added() const { return m_added; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tarvek& coupler;
    std::function<void()> onAdded;
    QString _hoveredModel;
    QLabel* m_preview = nullptr;
    QMap<QString, QWidget*> m_groupBodies;
    bool m_added = false;
};

// showMyDialog: opens the dialog (window-modal) and runs onAdded after a module was added.
void showMyDialog(Tarvek& coupler, std::function<void()> onAdded, QWidget* context);

// The same, awaited: completes when the dialog closes, true when a module was added.
QCoro::Task<bool> askAddSlot(Tarvek& coupler, QWidget* context);

} // namespace tarvek
