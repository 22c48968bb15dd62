/*
 * Builds the three modal dialogs of a checkout: its details at the start, the answer for one
 * point, and the name of the person. Each constructor lays out its fields and buttons and wires
 * them to accept(), reject() or done(); the caller then reads the result code and fetches the
 * texts through the getters. The getters read the live line edits, so they must be called while
 * the dialog still exists. Nothing is stored or checked against the coupler here.
 */
#include "ui/checkout/CheckoutDialogs.h"

#include "ui/shell/FileDialogs.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

namespace {

// Makes one button of the bottom row. A filled button gets the colour as its background with white
// text, a plain one uses it for the text and has a hover background instead. The parent owns the
// result, and the object name is what the button can be found by.
QPushButton* answerButton(const QString& text, const QString& name, const QColor& color, bool filled,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(filled
                         ? QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                          "border-radius: 6px; padding: 8px 16px; font-weight: 600; }")
                               .arg(theme::css(color))
                         : QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                                          "border-radius: 6px; padding: 8px 14px; font-weight: 600; }"
                                          "QPushButton:hover { background: #eef2f7; }")
                               .arg(theme::css(color)));
    return b;
}

QLabel* dialogTitle(const QString& text, QWidget* parent) {
    auto* t = new QLabel(text, parent);
    t->setObjectName(QStringLiteral("dialogTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    return t;
}

// Shared by the three dialogs, so a change here restyles all of them. The QLabel rule also reaches
// the labels inside; a label with a style sheet of its own, such as the hint, overrides the
// colour.
const QString dialogStyle =
    QStringLiteral("QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }");

} // namespace

// ---- start ----------------------------------------------------------------------------------

CheckoutStartDialog::CheckoutStartDialog(const QString& stationFile, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("checkoutStartDialog"));
    setWindowTitle(tr("Start Checkout"));
    setStyleSheet(dialogStyle);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 14);
    col->addWidget(dialogTitle(tr("Start Checkout"), this));
    auto* text = new QLabel(tr("Every point of the I/O list starts unchecked. Each change is written to the "
                               "checkout file at once."),
                            this);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* form = new QFormLayout;
    m_person = new QLineEdit(this);
    m_person->setObjectName(QStringLiteral("personEdit"));
    m_plant = new QLineEdit(this);
    m_plant->setObjectName(QStringLiteral("plantEdit"));
    m_project = new QLineEdit(this);
    m_project->setObjectName(QStringLiteral("projectEdit"));
    // The suggested path is only a starting value: the field can be edited or emptied, and
    // stationFile() returns what stands in it at the end.
    m_station = new QLineEdit(stationFile, this);
    m_station->setObjectName(QStringLiteral("stationFileEdit"));
    m_station->setPlaceholderText(tr("none: the station as read from the coupler"));
    auto* choose = new QPushButton(tr("Choose…"), this);
    choose->setObjectName(QStringLiteral("chooseStationButton"));
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(m_station, 1);
    stationRow->addWidget(choose);
    form->addRow(tr("Your name"), m_person);
    form->addRow(tr("Plant"), m_plant);
    form->addRow(tr("Project"), m_project);
    form->addRow(tr("Station file"), stationRow);
    col->addLayout(form);
    m_hint = new QLabel(tr("The station file's SHA-256 is recorded with the checkout."), this);
    m_hint->setStyleSheet(QStringLiteral("color: #6b7785;"));
    col->addWidget(m_hint);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = answerButton(tr("Cancel"), QStringLiteral("cancelButton"), theme::grey(), false, this);
    auto* start = answerButton(tr("Start"), QStringLiteral("startButton"), theme::primary(), true, this);
    // The name field starts empty and textChanged has not fired yet, so the button must be
    // disabled by hand here. The handler below then follows each edit: "  " trims to nothing and
    // keeps it disabled, " A " enables it.
    start->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(start);
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_person, &QLineEdit::textChanged, start,
            [start](const QString& t) { start->setEnabled(!t.trimmed().isEmpty()); });
    // The file dialog can outlast this one, so the field is watched by a QPointer that turns null
    // when the line edit is destroyed.
    QPointer<QLineEdit> station(m_station);
    connect(choose, &QPushButton::clicked, this, [this, station] {
        // The inner coroutine captures nothing and gets its pointers as parameters. Parameters are
        // copied into the coroutine frame, whereas captures live in the temporary lambda object,
        // which is gone once the coroutine has suspended at its first wait.
        runOwned(
            this,
            [](QWidget* parent, QPointer<QLineEdit> field) -> QCoro::Task<void> {
                auto asking = FileDialogs::openFileName(parent, tr("Station File"), QString(),
                                                        tr("Station files (*.tarvek);;All files (*)"));
                const QString path = co_await asking;
                // An empty path means nothing was chosen; the station file entered before then
                // stays as it is.
                if (field && !path.isEmpty())
                    field->setText(path);
            }(this, station),
            tr("Choosing the station file failed"));
    });
    setMinimumWidth(520);
}

// Trimmed in the same way as the test that enables Start, so a name accepted through that button
// is not empty here.
QString CheckoutStartDialog::person() const {
    return m_person->text().trimmed();
}
QString CheckoutStartDialog::plant() const {
    return m_plant->text().trimmed();
}
QString CheckoutStartDialog::project() const {
    return m_project->text().trimmed();
}
// Empty means that no station file is named, and the checkout is then based on the station as read
// from the coupler.
QString CheckoutStartDialog::stationFile() const {
    return m_station->text().trimmed();
}

// ---- mark -----------------------------------------------------------------------------------

CheckoutMarkDialog::CheckoutMarkDialog(const QString& title, const QString& question, const QString& note,
                                       bool allowSkip, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("checkoutMarkDialog"));
    setWindowTitle(title);
    setStyleSheet(dialogStyle);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 14);
    col->addWidget(dialogTitle(title, this));
    // Without a question the label is left out altogether, so no blank row remains between the
    // title and the note.
    if (!question.isEmpty()) {
        auto* q = new QLabel(question, this);
        q->setObjectName(QStringLiteral("question"));
        q->setWordWrap(true);
        col->addWidget(q);
    }
    m_note = new QLineEdit(note, this);
    m_note->setObjectName(QStringLiteral("noteEdit"));
    m_note->setPlaceholderText(tr("Note (optional)"));
    col->addWidget(m_note);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = answerButton(tr("Cancel"), QStringLiteral("cancelButton"), theme::grey(), false, this);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adds an answer button that closes the dialog with its own result code. The references
    // captured here are used only during the constructor; the click handler outlives it and
    // therefore copies result. The codes 10 to 12 stay clear of QDialog's Rejected (0) and
    // Accepted (1), so a cancelled dialog cannot be taken for an answer.
    const auto add = [&](const QString& text, const QString& name, const QColor& color, int result) {
        auto* b = answerButton(text, name, color, true, this);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(b);
    };
    if (allowSkip)
        add(tr("Skip"), QStringLiteral("skipButton"), theme::grey(), skipResult);
    // Buttons appear in the order of these calls: Cancel, then Skip if allowed, Fail, Pass.
    add(tr("Fail"), QStringLiteral("failButton"), theme::red(), failResult);
    add(tr("Pass"), QStringLiteral("passButton"), theme::green(), passResult);
    col->addLayout(row);
    setMinimumWidth(440);
}

// Returned whatever way the dialog was closed, so the caller must look at the result code before
// using it.
QString CheckoutMarkDialog::note() const {
    return m_note->text().trimmed();
}

// ---- name -----------------------------------------------------------------------------------

CheckoutNameDialog::CheckoutNameDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("checkoutNameDialog"));
    setWindowTitle(tr("Your Name"));
    setStyleSheet(dialogStyle);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 14);
    col->addWidget(dialogTitle(tr("Your Name"), this));
    auto* text = new QLabel(tr("Your name is recorded with every point you mark in this checkout."), this);
    text->setWordWrap(true);
    col->addWidget(text);
    m_person = new QLineEdit(this);
    m_person->setObjectName(QStringLiteral("personEdit"));
    col->addWidget(m_person);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = answerButton(tr("Cancel"), QStringLiteral("cancelButton"), theme::grey(), false, this);
    auto* ok = answerButton(tr("OK"), QStringLiteral("okButton"), theme::primary(), true, this);
    // Same rule as in the start dialog: OK stays disabled until the name holds something other
    // than white space.
    ok->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_person, &QLineEdit::textChanged, ok,
            [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    setMinimumWidth(420);
}

QString CheckoutNameDialog::person() const {
    return m_person->text().trimmed();
}

} // namespace tarvek
