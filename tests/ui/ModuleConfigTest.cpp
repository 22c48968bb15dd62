// Module configuration in offline work: create, add, export, disconnect and open again; the
// eight-slot limit of the add-module dialog; deletion; a failed export.

#include "AppFixture.h"

#include "ui/module_config/AddSlotDialog.h"
#include "ui/module_config/ContainerFrame.h"
#include "ui/shell/Theme.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tarvek;
using apptest::AppTest;
using apptest::shownDialog;

namespace {

// The tests act through the menu and buttons as a user would. Answers for dialogs are set
// beforehand, because the action that opens a dialog also uses up the answer.
class ModuleConfigTest : public AppTest {
protected:
    // The next add-module dialog picks this model.
    void nextPick(const QString& code) {
        // The code is captured by value because the answer runs later, when the dialog opens and
        // nextPick has already returned.
        seams().dialogs.setNextAnswer(
            [code](QDialog* d) { qobject_cast<AddSlotDialog*>(d)->chooseModel(code); });
    }
    // Names in slot order, so comparing with a list checks both the content and the order of the
    // station.
    QStringList station() const {
        QStringList out;
        for (const auto& s : coupler->slots)
            out << s->name();
        return out;
    }
};

TEST_F(ModuleConfigTest, CreateOfflineAddExportDisconnectAndOpenGivesTheSameStation) {
    Tarvek& c = *coupler;
    // A name left from earlier work; creating a new configuration must replace it with "TARVEK",
    // as checked below.
    c.alias = QStringLiteral("LINE-A");
    nextPick(QStringLiteral("TK-403"));
    menu()->tap(QStringLiteral("createOfflineConfigurationFile"));
    // The dialog is answered from the event loop, so the result of the tap has to be waited for.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return home()->situation() == MyHomePage::Situation::offline; }));
    ASSERT_EQ(station(), QStringList{QStringLiteral("TK-403")});
    EXPECT_EQ(home()->situation(), MyHomePage::Situation::offline);
    EXPECT_EQ(c.alias, QStringLiteral("TARVEK"));
    EXPECT_TRUE(home()->floatingButton()->text().contains(QStringLiteral("Export Configuration")));

    // Two more through the Add Slot tile.
    for (const QString& code : {QStringLiteral("TK-503"), QStringLiteral("TK-101")}) {
        nextPick(code);
        // Looked up again on each pass, so that a window rebuilt after the previous add cannot
        // leave a stale pointer.
        auto* tile = home()->findChild<ContainerFrame*>(QStringLiteral("addSlotButton"));
        ASSERT_TRUE(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The comparison counts as 0 or 1: after TK-503 the station must have 2 + 0 slots, after
        // TK-101 it must have 2 + 1.
        ASSERT_TRUE(testsupport::waitUntil([&] { return station().size() == 2 + (code == "TK-101"); }));
    }
    EXPECT_EQ(station(), (QStringList{"TK-403", "TK-503", "TK-101"}));
    // slotIndex counts from 1, the list from 0, so the third module has index 3.
    EXPECT_EQ(c.slots[2]->slotCfg.slotIndex, 3);
    // An edit that must survive the file: a stop value of the analog output module.
    c.slots[1]->slotCfg.stopValues[0] = char(0x07);
    // 0xD0 is above 0x7F and turns negative where char is signed, so the round trip also covers a
    // byte with its top bit set.
    c.slots[1]->slotCfg.stopValues[1] = char(0xD0);
    // Taken after the edit; both the exported file and the station opened from it are compared
    // with this text.
    const QString before = c.getSlotsConfigFile();

    QTemporaryDir dir;
    // The name is given without an extension; the export adds ".tarvek", which is why the file is
    // read under another name below.
    seams().files.setNextPath(dir.filePath(QStringLiteral("station")));
    home()->floatingButton()->click();
    EXPECT_TRUE(toasted(QStringLiteral("Saved configuration to file")));
    QFile file(dir.filePath(QStringLiteral("station.tarvek")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), before);

    menu()->tap(QStringLiteral("disconnect"));
    EXPECT_EQ(home()->situation(), MyHomePage::Situation::notConfigured);
    ASSERT_TRUE(selection());

    seams().files.setNextPath(file.fileName());
    menu()->tap(QStringLiteral("openOfflineConfigurationFile"));
    EXPECT_TRUE(toasted(QStringLiteral("Configuration imported from file")));
    EXPECT_EQ(home()->situation(), MyHomePage::Situation::offline);
    EXPECT_EQ(station(), (QStringList{"TK-403", "TK-503", "TK-101"}));
    // Names alone would not show a lost setting. Writing the reopened station out again and
    // comparing the text also covers the edited stop values.
    EXPECT_EQ(c.getSlotsConfigFile(), before);
}

TEST_F(ModuleConfigTest, EightSlotsRefuseANinthAndTheTileIsGone) {
    Tarvek& c = *coupler;
    // The slots go straight into the coupler, past the dialog, so the context must be set and the
    // window rebuilt by hand before it shows them.
    for (int i = 0; i < 8; ++i)
        c.addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-101")));
    c.context = ContextOptions::offlineMode;
    home()->rebuild();
    EXPECT_FALSE(home()->findChild<ContainerFrame*>(QStringLiteral("addSlotButton")));

    bool stayedOpen = false;
    bool answered = false;
    seams().dialogs.setNextAnswer([&stayedOpen, &answered](QDialog* d) {
        EXPECT_FALSE(qobject_cast<AddSlotDialog*>(d)->chooseModel(QStringLiteral("TK-201")));
        // Read before reject(), which hides the dialog and would make this false every time.
        stayedOpen = d->isVisible();
        d->reject();
        answered = true;
    });
    menu()->tap(QStringLiteral("createOfflineConfigurationFile"));
    // The checks inside the callback count only if it ran, so the test first waits for the flag
    // set at its end; the short spin then lets the dialog finish closing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered; }));
    testsupport::spinFor(20);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(toasted(AddSlotDialog::maxSlotsText));
    // Also shows that the refused create command left the existing station in place.
    EXPECT_EQ(c.slots.size(), 8u);
}

TEST_F(ModuleConfigTest, DeleteAsksFirstAndNoKeepsTheSlot) {
    Tarvek& c = *coupler;
    for (const char* code : {"TK-101", "TK-201", "TK-401"})
        c.addSlot(CreateSlot::createSlotByCode(QString::fromLatin1(code)));
    c.updateMbSlotsDescriptors();
    c.context = ContextOptions::offlineMode;
    home()->rebuild();

    // Containers are numbered from 0, so 1 means the second slot. The button is searched for at
    // every call because a deletion changes what stands at an index.
    auto deleteButton = [&](int index) {
        return home()
            ->findChild<ContainerFrame*>(QStringLiteral("slotContainer_%1").arg(index))
            ->findChild<QToolButton*>(QStringLiteral("deleteSlotButton"));
    };
    deleteButton(1)->click();
    // click() returns while the question is still open, so the dialog can be found and answered
    // from here.
    auto* ask = shownDialog<QDialog>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Are you sure you want to delete the slot \"TK-201\"?"));
    ask->findChild<QPushButton*>(QStringLiteral("noButton"))->click();
    EXPECT_EQ(station(), (QStringList{"TK-101", "TK-201", "TK-401"}));

    deleteButton(1)->click();
    shownDialog<QDialog>()->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
    EXPECT_EQ(station(), (QStringList{"TK-101", "TK-401"}));
    // TK-401 was third with index 3. Once TK-201 is gone it moves to list position 1 and must be
    // renumbered to 2, leaving no gap.
    EXPECT_EQ(c.slots[1]->slotCfg.slotIndex, 2);
}

TEST_F(ModuleConfigTest, AnExportThatCannotBeWrittenSaysSo) {
    Tarvek& c = *coupler;
    c.addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-101")));
    c.context = ContextOptions::offlineMode;
    home()->rebuild();
    QTemporaryDir dir;
    // The folder is missing, so the file cannot be created. This time the export starts from the
    // menu instead of the floating button.
    seams().files.setNextPath(dir.filePath(QStringLiteral("missing-folder/station.tarvek")));
    menu()->tap(QStringLiteral("exportConfig"));
    EXPECT_FALSE(toasted(QStringLiteral("Saved configuration to file")));
    ASSERT_FALSE(ToastQueue::history().isEmpty());
    EXPECT_TRUE(ToastQueue::history().last().startsWith(QStringLiteral("Error to save: ")));
    EXPECT_EQ(ToastQueue::historyColors().last(), theme::red());

    // Cancelling the save dialog says nothing.
    ToastQueue::history().clear();
    // An empty path means the dialog was cancelled. The history was emptied first, since the
    // failure notice above would otherwise still be in it.
    seams().files.setNextPath(QString());
    menu()->tap(QStringLiteral("exportConfig"));
    EXPECT_TRUE(ToastQueue::history().isEmpty());
}

} // namespace
