/*
 * Keeps the window's remembered values in one INI file through QSettings and checks them on the
 * way out, not on the way in. Setters store nearly what they are given, while getters parse, test
 * the range or form, and fall back when a value does not fit, so a hand-edited file cannot push a
 * bad number into the window. Widgets reach the object by walking up their parents. Changes may
 * stay in memory until sync(), which the destructor also calls.
 */
#include "ui/shell/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <optional>

namespace tarvek {

namespace {
// These names are the format of the file: renaming one makes values saved earlier unreachable. The
// two that end in a slash are prefixes, completed with the name of a dialog or list.
const QString kGeometry = QStringLiteral("window/geometry");
const QString kTimeout = QStringLiteral("connection/replyTimeoutSeconds");
const QString kManual = QStringLiteral("connection/manualAddress");
const QString kFolders = QStringLiteral("folders/");
const QString kRecent = QStringLiteral("recent/");
const QString kRate = QStringLiteral("ioCheck/rate");
const QString kUnit = QStringLiteral("ioCheck/temperatureUnit");
const QString kLanguage = QStringLiteral("window/language");

// A setting as a whole number within min..max, or nothing.
std::optional<int> intIn(const QVariant& v, int min, int max) {
    // Goes through text because an INI file gives its values back as strings. A missing value,
    // "abc" or "12.5" fails the conversion and yields nothing, while " 30 " is trimmed and read as
    // 30.
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}
} // namespace

AppSettings::AppSettings(const QString& filePath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(
                           filePath.isEmpty() ? defaultFilePath() : filePath, QSettings::IniFormat)) {
    setObjectName(QStringLiteral("appSettings"));
}

AppSettings::~AppSettings() {
    m_settings->sync();
}

QString AppSettings::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarvek-configurator/tarvek-configurator.conf");
}

QString AppSettings::filePath() const {
    return m_settings->fileName();
}

AppSettings* AppSettings::find(const QWidget* w) {
    // The nearest ancestor with settings wins. Looking only at direct children keeps the search
    // from picking up an object that belongs to some deeper widget.
    for (; w; w = w->parentWidget())
        if (auto* s = w->findChild<AppSettings*>(QString(), Qt::FindDirectChildrenOnly))
            return s;
    return nullptr;
}

// The value is text of the form x,y,width,height, such as "100,50,1280,800". Positions may be
// negative, for a screen left of or above the primary one, but sizes must be at least 1. One bad
// part rejects the whole frame, so a mix of saved and default numbers cannot occur.
QRect AppSettings::windowGeometry() const {
    const QStringList parts = m_settings->value(kGeometry).toString().split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect();
    int n[4];
    for (int i = 0; i < 4; ++i) {
        const auto v = intIn(parts[i], i < 2 ? -100000 : 1, 100000);
        if (!v)
            return QRect();
        n[i] = *v;
    }
    return QRect(n[0], n[1], n[2], n[3]);
}

void AppSettings::setWindowGeometry(const QRect& frame) {
    m_settings->setValue(
        kGeometry,
        QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

QRect AppSettings::placeOnScreens(const QRect& saved, const QList<QRect>& screens, QSize minimum,
                                  QSize fallbackSize) {
    // With no screens this is a null rectangle, and the fallback below then puts the window at
    // 0,0.
    const QRect primary = screens.isEmpty() ? QRect() : screens.first();
    if (saved.isValid()) {
        const QSize size = saved.size().expandedTo(minimum);
        const QRect frame(saved.topLeft(), size);
        // The title bar (the top 30 pixels) must be reachable: at least 100 pixels of it on a screen.
        const QRect titleBar(frame.left(), frame.top(), frame.width(), 30);
        // On a 1920 by 1080 screen at 0,0, a frame 1200 wide at x 1850 shows only 70 pixels of
        // title bar and is refused; at x 1800 it shows 120 and is kept. Twenty pixels of the bar's
        // height must show too, so a top of 1060 passes and 1061 does not.
        for (const QRect& screen : screens) {
            const QRect seen = screen.intersected(titleBar);
            if (frame.top() >= screen.top() && seen.width() >= std::min(100, frame.width()) &&
                seen.height() >= 20)
                return frame;
        }
    }
    // Centred; on a screen smaller than the window, its top left corner stays on the screen.
    const QSize size = fallbackSize.expandedTo(minimum);
    // For a window of 1000 by 700 on a screen of 800 by 600 at 0,0, centring gives -101,-51, which
    // the limits on the next line raise to 0,0.
    const QPoint centred = primary.center() - QPoint(size.width() / 2, size.height() / 2);
    return QRect(QPoint(std::max(centred.x(), primary.left()), std::max(centred.y(), primary.top())), size);
}

int AppSettings::replyTimeoutSeconds(int fallback) const {
    return intIn(m_settings->value(kTimeout), 1, 60).value_or(fallback);
}

void AppSettings::setReplyTimeoutSeconds(int seconds) {
    m_settings->setValue(kTimeout, seconds);
}

QString AppSettings::manualAddress() const {
    const QString a = m_settings->value(kManual).toString().trimmed();
    // An overlong text reads as empty instead of being cut, since part of an address would be a
    // different address.
    return a.size() <= 253 ? a : QString();
}

void AppSettings::setManualAddress(const QString& address) {
    m_settings->setValue(kManual, address.trimmed());
}

QString AppSettings::lastFolder(const QString& dialog) const {
    const QString folder = m_settings->value(kFolders + dialog).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void AppSettings::setLastFolder(const QString& dialog, const QString& folder) {
    m_settings->setValue(kFolders + dialog, folder);
}

QStringList AppSettings::recentFiles(const QString& list) const {
    const QVariant v = m_settings->value(kRecent + list);
    // QSettings writes a list of one entry to an INI file as a plain string, so that form is
    // wrapped back into a list. A missing value becomes a list with one empty entry, which the
    // next line removes.
    QStringList files = v.typeId() == QMetaType::QStringList ? v.toStringList() : QStringList{v.toString()};
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, maxRecentFiles);
}

void AppSettings::addRecentFile(const QString& list, const QString& path) {
    if (path.isEmpty())
        return;
    // The absolute form lets a file reached by different relative paths count as one entry.
    // Removing it before putting it in front moves a known file up: adding C to A, B, C gives C,
    // A, B. A ninth file pushes out the oldest.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles(list);
    files.removeAll(full);
    files.prepend(full);
    m_settings->setValue(kRecent + list, files.mid(0, maxRecentFiles));
}

void AppSettings::removeRecentFile(const QString& list, const QString& path) {
    QStringList files = recentFiles(list);
    // The path is compared as it stands, with no conversion to absolute form, so pass the entry
    // exactly as recentFiles() returned it.
    files.removeAll(path);
    m_settings->setValue(kRecent + list, files);
}

int AppSettings::ioCheckRate(int fallback, int min, int max) const {
    return intIn(m_settings->value(kRate), min, max).value_or(fallback);
}

void AppSettings::setIoCheckRate(int rate) {
    m_settings->setValue(kRate, rate);
}

QString AppSettings::temperatureUnit(const QString& fallback) const {
    const QString u = m_settings->value(kUnit).toString();
    // The match is exact, so a lower-case "c" gives the fallback.
    return u == QLatin1String("C") || u == QLatin1String("F") ? u : fallback;
}

void AppSettings::setTemperatureUnit(const QString& unit) {
    m_settings->setValue(kUnit, unit);
}

QString AppSettings::language() const {
    const QString l = m_settings->value(kLanguage).toString().trimmed();
    // Underscores pass as well as letters, so "pt_BR" is kept, while "de-AT" is dropped as a whole
    // because of its hyphen.
    for (const QChar c : l)
        if (!c.isLetter() && c != QLatin1Char('_'))
            return QString();
    return l;
}

void AppSettings::setLanguage(const QString& language) {
    // An empty choice removes the key instead of storing an empty text, so the file looks as if no
    // language had ever been picked.
    if (language.isEmpty())
        m_settings->remove(kLanguage);
    else
        m_settings->setValue(kLanguage, language);
}

void AppSettings::sync() {
    m_settings->sync();
}

} // namespace tarvek
