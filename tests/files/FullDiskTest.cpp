// The station export and the register-map export on a disk that refuses the data: the save is
// not committed, the old file stays byte for byte as it was, no temporary file is left behind,
// and the failure is reported (a red notice; the caller shows it or exits 1).
//
// Two ways to make the disk refuse: a file-size limit on this process (always possible; the
// kernel refuses the bytes beyond it with EFBIG), and a real full disk, a small private tmpfs
// mounted in a user and mount namespace of a child process (ENOSPC; skipped where the system
// does not allow such namespaces).

#include "FileSizeLimit.h"
#include "coupler/Tarvek.h"
#include "files/RegisterMapCsv.h"
#include "files/StationFiles.h"
#include "modules/CreateSlot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvek;

namespace {

const QByteArray oldContent = "the file as it was before the save\n";

void build(Tarvek& coupler, const QStringList& codes) {
    for (const QString& code : codes)
        coupler.addSlot(CreateSlot::createSlotByCode(code));
    coupler.updateMbSlotsDescriptors();
    coupler.generateTarvekModbusTable();
}

struct Export {
    const char* name;
    const char* fileName;
    const char* noticePrefix;
    // Runs the export to path; true when it reported a failure.
    std::function<bool(const Tarvek&, const QString&, const NoticeSink&)> run;
    std::function<QString(const Tarvek&)> text; // what a successful export would write
};

const Export exports[] = {
    {"station file", "station.tarvek", "Error to save: ",
     [](const Tarvek& c, const QString& path, const NoticeSink& sink) {
         return exportConfiguration(
                    c, [path](const SaveDialogRequest&) { return std::optional<QString>(path); }, sink) ==
                FileOpResult::failed;
     },
     [](const Tarvek& c) { return c.getSlotsConfigFile(); }},
    {"register-map CSV", "map.csv", "Error exporting CSV file: ",
     [](const Tarvek& c, const QString& path, const NoticeSink& sink) {
         return exportRegisterMapCsv(
                    c, [path](const CsvSaveDialogRequest&) { return std::optional<QString>(path); }, sink) ==
                CsvExportResult::failed;
     },
     [](const Tarvek& c) { return toCsv(registerMapRows(c)); }},
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot be read)");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

using testsupport::FileSizeLimit;

} // namespace

TEST(FullDisk, AWriteBeyondTheFileSizeLimitLeavesTheOldFile) {
    // Texts below QFileDevice's 16 KiB write buffer: write() succeeds into the buffer and only the
    // flush meets the limit, the case that used to be committed anyway; texts above it fail
    // already in write().
    const struct {
        const char* situation;
        QStringList station;
    } stations[] = {
        {"flush fails (small text)", {QStringLiteral("TK-101"), QStringLiteral("TK-403")}},
        {"write fails (large text)",
         {QStringLiteral("TK-101"), QStringLiteral("TK-204"), QStringLiteral("TK-301"),
          QStringLiteral("TK-403"), QStringLiteral("TK-410"), QStringLiteral("TK-408"),
          QStringLiteral("TK-503"), QStringLiteral("TK-601")}},
    };
    constexpr rlim_t limit = 1024;
    for (const auto& s : stations) {
        for (const Export& e : exports) {
            SCOPED_TRACE(std::string(s.situation) + ", " + e.name);
            Tarvek coupler;
            build(coupler, s.station);
            const qsizetype size = e.text(coupler).toUtf8().size();
            ASSERT_GT(size, qsizetype(limit));
            if (QLatin1String(s.situation).startsWith(QLatin1String("flush"))) {
                ASSERT_LT(size, 16384);
            }

            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(e.fileName));
            ASSERT_TRUE(writeFile(path, oldContent));
            std::vector<Notice> notices;
            bool failed = false;
            {
                FileSizeLimit full(limit);
                ASSERT_TRUE(full.ok());
                failed = e.run(coupler, path, [&notices](const Notice& n) { notices.push_back(n); });
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(readFile(path), oldContent);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QString::fromLatin1(e.fileName)});
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].color, NoticeColor::red);
            EXPECT_TRUE(notices[0].text.startsWith(QString::fromLatin1(e.noticePrefix)))
                << notices[0].text.toStdString();
            EXPECT_TRUE(notices[0].text.contains(QStringLiteral("Cannot write ") + path))
                << notices[0].text.toStdString();

            // Without the limit the same export writes the whole text.
            notices.clear();
            EXPECT_FALSE(e.run(coupler, path, [&notices](const Notice& n) { notices.push_back(n); }));
            EXPECT_EQ(readFile(path), e.text(coupler).toUtf8());
        }
    }
}

namespace {
// Runs in a child process: a private 64 KiB tmpfs on dir, the old file, a filler that takes the
// rest of the space, then the export. Exit codes: 0 as expected, 77 no namespace or mount
// permitted, anything else a failure described on stderr.
int fullTmpfsChild(const Export& e, const QString& dir) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return 77;
    const auto put = [](const char* file, const QByteArray& text) {
        const int fd = open(file, O_WRONLY);
        const bool ok = fd >= 0 && write(fd, text.constData(), size_t(text.size())) == text.size();
        if (fd >= 0)
            close(fd);
        return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return 77;
    if (mount("none", dir.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        return 77;

    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(e.fileName);
    if (!writeFile(path, oldContent)) {
        std::fprintf(stderr, "cannot write the old file\n");
        return 2;
    }
    {
        QFile filler(dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            std::fprintf(stderr, "cannot create the filler\n");
            return 2;
        }
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    Tarvek coupler;
    build(coupler, {QStringLiteral("TK-101"), QStringLiteral("TK-403")});
    std::vector<Notice> notices;
    const bool failed = e.run(coupler, path, [&notices](const Notice& n) { notices.push_back(n); });
    int result = 0;
    if (!failed) {
        std::fprintf(stderr, "the export did not report a failure\n");
        result = 3;
    }
    if (readFile(path) != oldContent) {
        std::fprintf(stderr, "the old file changed: '%s'\n", readFile(path).left(80).constData());
        result = 4;
    }
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    if (files != QStringList{QStringLiteral("filler"), QString::fromLatin1(e.fileName)}) {
        std::fprintf(stderr, "files left: %s\n", qPrintable(files.join(QLatin1Char(' '))));
        result = 5;
    }
    if (notices.size() != 1 || notices[0].color != NoticeColor::red ||
        !notices[0].text.startsWith(QString::fromLatin1(e.noticePrefix)) ||
        !notices[0].text.contains(QStringLiteral("No space left on device"))) {
        std::fprintf(stderr, "notices: %zu, first: %s\n", notices.size(),
                     notices.empty() ? "" : qPrintable(notices[0].text));
        result = 6;
    }
    umount(dir.toLocal8Bit().constData());
    return result;
}
} // namespace

TEST(FullDisk, AFullTmpfsLeavesTheOldFile) {
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        QTemporaryDir dir;
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(fullTmpfsChild(e, dir.path()));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no private tmpfs can be mounted here (user and mount namespaces)";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
    }
}
