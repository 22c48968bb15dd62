#pragma once
// The window's language. Texts are written in English in the code (tr(), QT_TRANSLATE_NOOP for
// tables and constants) and translated from catalogues compiled into the program
// (translations/tarvek_<language>.ts, as ":/i18n/tarvek_<language>.qm"); Qt's own texts (dialog
// buttons, file dialogs) come from the system's qtbase_<language>.qm.
//
// The language follows the desktop's locale unless the user chose one in About (kept in the
// settings); a new choice takes effect at the next start. Only the window is translated: files, the
// CSV export, the diagnostic log, the command-line tool and the simulator stay English and keep the
// C locale's number format.

#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QString>

namespace tarvek {

// The text of a constant marked with QT_TRANSLATE_NOOP(context, …) in the window's language.
inline QString translated(const char* context, const QString& english) {
    const QByteArray source = english.toUtf8();
    return QCoreApplication::translate(context, source.constData());
}

// A number as the window shows it to a person: in the window's locale (decimal comma in German),
// without group separators. Files, exports and the log use QString::number (C locale) instead.
inline QString shownNumber(double value, char format = 'g', int precision = 6) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, format, precision);
}
// The value of a number shownNumber() wrote (0 when it is none).
inline double shownNumberValue(const QString& text) {
    return QLocale().toDouble(text);
}

struct LanguageChoice {
    QString code; // "" for the desktop's language, else "en", "de", …
    QString name; // in its own language ("Deutsch"), or "System default" (translated)
};

// The languages the program carries a catalogue for (English always), after "System default".
QList<LanguageChoice> languageChoices();

// The language to use for a saved choice (`chosen`, "" or unknown: the desktop's `system` locale):
// one of the languages of languageChoices(), English when the desktop's is not among them.
QString effectiveLanguage(const QString& chosen, const QLocale& system = QLocale::system());

// Installs the program's and Qt's translators for `language` on the application and sets the
// default locale the window formats numbers and dates with. English installs nothing (the source
// texts are English). Returns false when the program's catalogue for `language` could not be
// loaded (then the window stays English).
bool installLanguage(const QString& language);

} // namespace tarvek
