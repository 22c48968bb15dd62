// The pictures are part of the program: every picture the window can show loads from the built-in
// resources, from any working folder, and a file on disk is never read in their place.

#include "ui/widgets/Assets.h"
#include "TestPaths.h"
#include "modules/Catalogue.h"
#include "ui/modbus_map/MbMapPage.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/StartupCheck.h"
#include "ui/system_config/FormParts.h"

#include "AppFixture.h"
#include "ScreensFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;

namespace {
// Runs the test body from an empty working folder.
struct InEmptyFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    InEmptyFolder() { QDir::setCurrent(dir.path()); }
    ~InEmptyFolder() { QDir::setCurrent(previous); }
};
} // namespace

TEST(Assets, EveryPictureOfTheWindowIsBuiltIn) {
    InEmptyFolder here;
    const QStringList pictures = requiredPictureResources();
    // The coupler, the logo, one per catalogue model, and the icon sizes.
    EXPECT_EQ(pictures.size(), 2 + int(moduleCatalogue().size()) + int(applicationIconSizes().size()));
    for (const QString& resource : pictures) {
        EXPECT_TRUE(resource.startsWith(":/")) << resource.toStdString();
        EXPECT_FALSE(QImage(resource).isNull()) << resource.toStdString();
    }
    for (const ModelInfo& m : moduleCatalogue())
        EXPECT_FALSE(loadAsset(modelImagePath(m.code)).isNull()) << m.code.toStdString();
    EXPECT_FALSE(loadAsset(couplerImagePath).isNull());
    EXPECT_FALSE(loadAsset(logoImagePath).isNull());
}

TEST(Assets, AFileOnDiskIsNeverReadInsteadOfTheResource) {
    // The source tree holds the same picture as a file; naming it by its path finds nothing.
    const QString onDisk = testpaths::sourceDir() + QStringLiteral("/assets/images/TK-101.png");
    ASSERT_TRUE(QFileInfo::exists(onDisk));
    EXPECT_TRUE(loadAsset(onDisk).isNull());
    EXPECT_TRUE(loadAsset(QStringLiteral("assets/images/TK-999.png")).isNull());
    EXPECT_TRUE(loadAsset(QString()).isNull());
}

// The window tests run on the shared fixture: no network interfaces, so no datagram leaves.
class AssetsWindowTest : public apptest::AppTest {};

TEST_F(AssetsWindowTest, TheWindowCarriesTheApplicationIconInItsWindowSizes) {
    const QIcon icon = applicationIcon();
    for (int size : windowIconSizes()) {
        EXPECT_TRUE(applicationIconSizes().contains(size)) << size;
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    }
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->windowIcon().availableSizes().size(), windowIconSizes().size());
}

TEST_F(AssetsWindowTest, StartupCheckPassesOnTheShownWindowAndNamesWhatIsWrong) {
    InEmptyFolder here;
    const StartupCheckResult shown = checkStartup(*window);
    EXPECT_TRUE(shown.ok()) << shown.failures.join('\n').toStdString();
    const QString count = QString::number(requiredPictureResources().size());
    EXPECT_TRUE(shown.summary.contains("Pictures: " + count + " of " + count + " built-in pictures load"))
        << shown.summary.toStdString();
    EXPECT_TRUE(shown.summary.startsWith("Window shown: TARVEK Configurator v9.8.7 (1400 x 800)"))
        << shown.summary.toStdString();

    window->hide();
    window->setWindowIcon(QIcon());
    QApplication::setWindowIcon(QIcon());
    const StartupCheckResult hidden = checkStartup(*window);
    EXPECT_FALSE(hidden.ok());
    EXPECT_TRUE(hidden.failures.contains("The window is not shown"));
    EXPECT_TRUE(hidden.failures.contains("The window has no icon"))
        << hidden.failures.join('\n').toStdString();
}

TEST(Assets, TheMapShowsTheRealPictureOfEveryModel) {
    InEmptyFolder here;
    // Every catalogue model appears on some map page (at most eight slots per station).
    QStringList codes;
    for (const ModelInfo& m : moduleCatalogue())
        codes << m.code;
    for (qsizetype first = 0; first < codes.size(); first += 8) {
        const QStringList station = codes.mid(first, 8);
        Tarvek coupler;
        screens_test::buildStation(coupler, station);
        MbMapPage page(coupler);
        const QList<QLabel*> pictures = page.findChildren<QLabel*>(QStringLiteral("modulePicture"));
        EXPECT_EQ(pictures.size(), station.size() + 1) << "the coupler and each slot";
        for (const QLabel* p : pictures)
            EXPECT_TRUE(p->property("pictureLoaded").toBool()) << station.join(',').toStdString();
    }
    // A model without a picture keeps the layout with a drawn plate and says so.
    std::unique_ptr<QLabel> plate(
        formparts::makeModulePicture(QStringLiteral("assets/images/TK-999.png"), 170, 500, nullptr));
    EXPECT_FALSE(plate->property("pictureLoaded").toBool());
    EXPECT_FALSE(plate->pixmap().isNull());
}
