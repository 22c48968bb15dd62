// The diagnostic log on disk: rotation at the size limit, the lines it holds and a folder that
// cannot be written.

#include "common/LogFile.h"
#include "common/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarvek;

namespace {

// Exercises LogFile directly for rotation, then through installLogFile, where diagLog and
// logDeviceWrite lead to the file. The installed log is shared by the whole process, so tests that
// install one hold an Installed guard to take it out again. Results are read back from disk with
// linesOf. The last test covers only the choice of folder from the environment.
Q_LOGGING_CATEGORY(lcOther, "other.library", QtDebugMsg)

QStringList linesOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives no lines, just as an empty one does.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Uninstalls the file at the end of a test, so that no other test writes to it.
struct Installed {
    // A destructor also runs when an ASSERT leaves the test early.
    ~Installed() { installLogFile(nullptr); }
};

} // namespace

TEST(LogFile, RotatesAtItsSizeKeepingTheNewestLinesInOrder) {
    struct Case {
        const char* name;
        qint64 maxBytes;
        int fileCount;
        int lines;     // written, each 40 bytes with its newline
        int keptFiles; // files that exist afterwards
        int keptLines; // the newest lines that are still there
    };
    const Case cases[] = {
        {"below the limit: one file", 1000, 5, 3, 1, 3},
        {"two lines a file, three files", 100, 3, 10, 3, 6},
        {"exactly at the limit stays in one file", 80, 2, 2, 1, 2},
        {"a line longer than the limit stands alone", 10, 2, 5, 2, 2},
        {"one file only: starts again", 100, 1, 5, 1, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The folder sub does not exist yet, so the log has to make it for the writes to succeed.
        LogFile log(dir.filePath(QStringLiteral("sub/t.log")), c.maxBytes, c.fileCount);
        QStringList written;
        for (int i = 0; i < c.lines; ++i) {
            // Padded to 39 characters, all ASCII, so that the newline brings each line to exactly
            // 40 bytes. The number in front makes every line distinct, which lets the comparison
            // below notice a wrong order.
            written << QStringLiteral("line %1")
                           .arg(i, 3, 10, QLatin1Char('0'))
                           .leftJustified(39, QLatin1Char('.'));
            ASSERT_TRUE(log.write(written.last())) << c.name << ": " << log.error().toStdString();
        }
        // The files come oldest first with the current one last; joining their lines in this order
        // must give back the order of writing.
        const QStringList files = log.files();
        EXPECT_EQ(files.size(), c.keptFiles) << c.name;
        QStringList kept;
        for (const QString& f : files) {
            const QStringList lines = linesOf(f);
            // A file with a single line may exceed the limit, as 40 bytes do against a limit of
            // 10, because a line is not split.
            if (lines.size() > 1) {
                EXPECT_LE(QFileInfo(f).size(), c.maxBytes) << c.name << ": " << f.toStdString();
            }
            kept << lines;
        }
        EXPECT_EQ(kept, written.mid(written.size() - c.keptLines)) << c.name;
        EXPECT_EQ(files.last(), log.path()) << c.name;
    }
}

TEST(LogFile, HoldsTheProgramsCategoriesWithTimestampAndLevel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto log = std::make_shared<LogFile>(dir.filePath(QStringLiteral("t.log")));
    // Declared after log, so it is destroyed first and uninstalls the file while the test still
    // holds it.
    Installed uninstall;
    installLogFile(log);
    diagLog(QStringLiteral("plain line"));
    logDeviceWrite(QStringLiteral("I/O module configuration"), QStringLiteral("127.0.0.1:1502"),
                   QStringLiteral("ok"));
    // The category lets debug messages through, so the absence of this line comes from the log's
    // own choice of categories and not from Qt's level filter.
    qCDebug(lcOther) << "not ours";
    qInfo() << "default category";
    // Read while the log is still installed, so the lines must have reached the disk without the
    // file being closed.
    const QStringList lines = linesOf(log->path());
    // Four messages were sent and two may arrive. The ASSERT also protects the indexing of lines
    // below.
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} info tarvek: )"));
    for (const QString& l : lines)
        EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("tarvek: plain line")));
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral("Device write: I/O module configuration to 127.0.0.1:1502: ok")));
}

TEST(LogFile, AFolderThatCannotBeWrittenIsReportedOnceAndLoggingGoesOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder that cannot be made (its parent is a file), and a read-only one (not for root,
    // who may write anywhere).
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Without write permission the folder can be entered and listed, but no file can be created in
    // it.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QStringList folders{blocker.fileName() + QStringLiteral("/state")};
    if (geteuid() != 0)
        folders << readOnly;
    for (const QString& folder : folders) {
        auto log = std::make_shared<LogFile>(folder + QStringLiteral("/t.log"));
        Installed uninstall;
        QStringList reports;
        installLogFile(log, [&reports](const QString& why) { reports << why; });
        // All three writes fail, yet only the first may call the reporter. Each folder gets a new
        // LogFile and an empty list, so the count starts afresh.
        for (int i = 0; i < 3; ++i)
            diagLog(QStringLiteral("line %1").arg(i));
        ASSERT_EQ(reports.size(), 1) << folder.toStdString();
        EXPECT_TRUE(reports[0].contains(folder)) << reports[0].toStdString();
        EXPECT_TRUE(log->files().isEmpty());
    }
    // Entries can only be removed from a folder that is writable, so this comes before dir deletes
    // its tree.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(LogFile, TheStateFolderFollowsXdgStateHome) {
    // The environment belongs to the whole process, so the value is saved here and put back after
    // the loop for later tests.
    const QByteArray kept = qgetenv("XDG_STATE_HOME");
    struct Case {
        QByteArray value;
        QString expected;
    };
    // Only an absolute path is followed; an empty or relative value falls back to the folder under
    // the home directory.
    const Case cases[] = {
        {"/tmp/state-here", QStringLiteral("/tmp/state-here/tarvek-configurator")},
        {"", QDir::homePath() + QStringLiteral("/.local/state/tarvek-configurator")},
        {"relative/path", QDir::homePath() + QStringLiteral("/.local/state/tarvek-configurator")},
    };
    for (const Case& c : cases) {
        qputenv("XDG_STATE_HOME", c.value);
        EXPECT_EQ(defaultLogFolder(), c.expected) << c.value.constData();
    }
    qputenv("XDG_STATE_HOME", kept);
}
