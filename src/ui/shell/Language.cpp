#include "ui/shell/Language.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarvek {

namespace {
const QString catalogueFolder = QStringLiteral(":/i18n");

QString cataloguePath(const QString& language) {
    return catalogueFolder + QStringLiteral("/tarvek_") + language + QStringLiteral(".qm");
}

// The languages with a catalogue built in, English first (the texts of the code).
QStringList builtInLanguages() {
    QStringList codes{QStringLiteral("en")};
    // Matched by hand: a wildcard name filter would compile a regular expression (with its
    // library and JIT memory) for a folder of one or two files, at every start.
    const QStringList files = QDir(catalogueFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (!f.startsWith(QLatin1String("tarvek_")) || !f.endsWith(QLatin1String(".qm")))
            continue;
        const QString code = f.mid(7).chopped(3);
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

// "de_DE" -> "de"; "pt_BR" stays whole only when a catalogue of that name exists.
QString matching(const QString& name, const QStringList& codes) {
    QString n = name;
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (codes.contains(n))
        return n;
    const QString language = n.section(QLatin1Char('_'), 0, 0);
    return codes.contains(language) ? language : QString();
}

QTranslator* g_own = nullptr;
QTranslator* g_qt = nullptr;
} // namespace

QList<LanguageChoice> languageChoices() {
    QList<LanguageChoice> choices{
        {QString(), QCoreApplication::translate("tarvek::Language", "System default")}};
    for (const QString& code : builtInLanguages()) {
        QString name = QLocale(code).nativeLanguageName();
        if (code == QLatin1String("en") || name.isEmpty())
            name = QStringLiteral("English");
        name[0] = name[0].toUpper();
        choices.push_back({code, name});
    }
    return choices;
}

QString effectiveLanguage(const QString& chosen, const QLocale& system) {
    const QStringList codes = builtInLanguages();
    if (!chosen.isEmpty()) {
        const QString m = matching(chosen, codes);
        if (!m.isEmpty())
            return m;
    }
    // The desktop's languages in its order of preference; the first one the program speaks.
    for (const QString& ui : system.uiLanguages()) {
        const QString m = matching(ui, codes);
        if (!m.isEmpty())
            return m;
    }
    return QStringLiteral("en");
}

bool installLanguage(const QString& language) {
    for (QTranslator** t : {&g_own, &g_qt}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete *t;
            *t = nullptr;
        }
    }
    if (language.isEmpty() || language == QLatin1String("en")) {
        // The English window formats numbers as it always did, whatever the desktop's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }
    // Numbers and dates the window shows follow the desktop's locale when it speaks this
    // language (de_AT stays de_AT), else the language's main country.
    const QLocale system = QLocale::system();
    const QLocale locale = matching(system.name(), {language}).isEmpty() ? QLocale(language) : system;
    auto* own = new QTranslator(qApp);
    if (!own->load(cataloguePath(language))) {
        delete own;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return false;
    }
    QLocale::setDefault(locale);
    QCoreApplication::installTranslator(own);
    g_own = own;
    // Qt's own dialogs and buttons; a system without Qt's catalogues keeps them English.
    auto* qt = new QTranslator(qApp);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        g_qt = qt;
    } else {
        delete qt;
    }
    return true;
}

} // namespace tarvek
