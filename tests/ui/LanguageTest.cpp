// The window's language: which one the desktop's locale and the user's choice give, the choice in
// About (remembered in the settings, used from the next start), and what installing a language
// changes (the window's texts, Qt's own, the number format) and what it leaves alone.

#include "ui/shell/Language.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/AppSideMenu.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tarvek;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { installLanguage(QStringLiteral("en")); }
    QTemporaryDir dir;
};

TEST_F(LanguageTest, ChoiceOrDesktopLocaleGivesALanguageTheProgramSpeaks) {
    struct Case {
        const char* chosen;
        const char* desktop;
        const char* expected;
    };
    const Case cases[] = {
        {"", "de_DE", "de"},                             // the desktop's language
        {"", "de_AT", "de"},                             // any country of it
        {"", "fr_FR", "en"},                             // no catalogue: English
        {"", "en_GB", "en"},   {"en", "de_DE", "en"},    // the user's choice wins
        {"de", "en_US", "de"}, {"de_CH", "en_US", "de"}, // a country of a language the program speaks
        {"xx", "de_DE", "de"}, // a choice without a catalogue (hand-edited file): the desktop's
        {"xx", "fr_FR", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectiveLanguage(QString::fromLatin1(c.chosen), QLocale(QString::fromLatin1(c.desktop))),
                  QString::fromLatin1(c.expected))
            << c.chosen << " on " << c.desktop;
}

TEST_F(LanguageTest, ChoicesListTheDesktopDefaultThenEveryCatalogueByItsOwnName) {
    const QList<LanguageChoice> choices = languageChoices();
    ASSERT_GE(choices.size(), 3);
    EXPECT_EQ(choices[0].code, QString());
    EXPECT_EQ(choices[0].name, QStringLiteral("System default"));
    EXPECT_EQ(choices[1].code, QStringLiteral("en"));
    EXPECT_EQ(choices[1].name, QStringLiteral("English"));
    bool german = false;
    for (const LanguageChoice& c : choices)
        german = german || (c.code == QStringLiteral("de") && c.name == QStringLiteral("Deutsch"));
    EXPECT_TRUE(german);
}

TEST_F(LanguageTest, GermanTranslatesTheWindowAndItsNumbersButNotTheSharedEnglishTexts) {
    ASSERT_TRUE(installLanguage(QStringLiteral("de")));
    EXPECT_EQ(AppSideMenu::itemLabel(QStringLiteral("systemConfig")), QStringLiteral("Systemkonfiguration"));
    EXPECT_EQ(QCoreApplication::translate("couplertexts", "%n seconds", nullptr, 1),
              QStringLiteral("1 Sekunde"));
    EXPECT_EQ(QCoreApplication::translate("couplertexts", "%n seconds", nullptr, 30),
              QStringLiteral("30 Sekunden"));
    EXPECT_EQ(shownNumber(1234.5, 'f', 1), QStringLiteral("1234,5"));
    EXPECT_DOUBLE_EQ(shownNumberValue(QStringLiteral("21,5")), 21.5);
    // Qt's own catalogue for the same language (dialog buttons).
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // The shared function the tool prints stays English; the window translates at its call site.
    Tarvek coupler;
    coupler.linkDownBehavior = LinkDownBehavior::holdLastState;
    EXPECT_EQ(couplertexts::linkDownText(coupler.linkDownBehavior), QStringLiteral("Hold Last State"));
    EXPECT_EQ(translated("couplertexts", couplertexts::linkDownText(coupler.linkDownBehavior)),
              QStringLiteral("Letzten Zustand halten"));
    // File and log numbers do not depend on the window's locale.
    EXPECT_EQ(QString::number(1234.5, 'f', 1), QStringLiteral("1234.5"));

    ASSERT_TRUE(installLanguage(QStringLiteral("en")));
    EXPECT_EQ(AppSideMenu::itemLabel(QStringLiteral("systemConfig")), QStringLiteral("System Configuration"));
    EXPECT_EQ(shownNumber(1234.5, 'f', 1), QStringLiteral("1234.5"));
    EXPECT_FALSE(installLanguage(QStringLiteral("xx"))) << "no catalogue: the window stays English";
    EXPECT_EQ(AppSideMenu::itemLabel(QStringLiteral("systemConfig")), QStringLiteral("System Configuration"));
}

TEST_F(LanguageTest, AboutRemembersTheChosenLanguageForTheNextStart) {
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tarvek-configurator.conf"));
    QWidget window;
    auto* settings = new AppSettings(file, &window);
    EXPECT_EQ(settings->language(), QString()) << "nothing chosen: the desktop's language";
    {
        AboutDialog about(QStringLiteral("1.2.3"), &window);
        auto* choice = about.findChild<QComboBox*>(QStringLiteral("languageChoice"));
        auto* note = about.findChild<QLabel*>(QStringLiteral("languageRestartNote"));
        ASSERT_TRUE(choice && note);
        EXPECT_EQ(choice->currentData().toString(), QString());
        EXPECT_FALSE(note->isVisibleTo(&about));
        const int german = choice->findData(QStringLiteral("de"));
        ASSERT_GE(german, 0);
        choice->setCurrentIndex(german);
        EXPECT_TRUE(note->isVisibleTo(&about)) << "says that the choice takes effect at the next start";
        EXPECT_EQ(settings->language(), QStringLiteral("de"));
    }
    EXPECT_EQ(AppSettings(file).language(), QStringLiteral("de")) << "kept in the settings file";
    {
        AboutDialog about(QStringLiteral("1.2.3"), &window);
        auto* choice = about.findChild<QComboBox*>(QStringLiteral("languageChoice"));
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->currentData().toString(), QStringLiteral("de")) << "shows the saved choice";
        choice->setCurrentIndex(choice->findData(QString()));
    }
    EXPECT_EQ(AppSettings(file).language(), QString()) << "back to the desktop's language";
    // Without settings (the start-up check) there is nothing to remember: no choice is offered.
    QWidget bare;
    AboutDialog about(QStringLiteral("1.2.3"), &bare);
    EXPECT_FALSE(about.findChild<QComboBox*>(QStringLiteral("languageChoice")));
}

TEST_F(LanguageTest, ASavedLanguageThatIsNoNameReadsAsNone) {
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("hand-edited.conf"));
    {
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(QStringLiteral("window/language"), QStringLiteral("../../etc"));
    }
    EXPECT_EQ(AppSettings(file).language(), QString());
}

} // namespace
