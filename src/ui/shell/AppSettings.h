#pragma once
// What the window remembers between runs: its place and size, the reply timeout, the last address
// typed by hand, the last folder of each file dialog, the recent station and firmware files and
// the I/O check's rate and temperature unit. One INI file, by default
// ~/.config/tarvek-configurator/tarvek-configurator.conf; tests give a file of their own.
//
// Every value is checked when read: a missing, unreadable or out-of-range value gives that value's
// default, never an error. Scan results are never stored.
//
// The window owns the object (a child of it); pages and dialogs find it with find(widget), which
// returns null for a window that remembers nothing (then nothing is read or written).

#include <QObject>
#include <QRect>
#include <QSettings>
#include <QStringList>

#include <memory>

class QWidget;

namespace tarvek {

class AppSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRecentFiles = 8;

    // The recent-file lists.
    static inline const QString stationFiles = QStringLiteral("stationFiles");
    static inline const QString firmwareFiles = QStringLiteral("firmwareFiles");

    // filePath empty: the desktop's usual configuration folder.
    explicit AppSettings(const QString& filePath = QString(), QObject* parent = nullptr);
    ~AppSettings() override;

    static QString defaultFilePath();
    QString filePath() const;

    // The settings of the window that `w` belongs to (walks up the parents), or null.
    static AppSettings* find(const QWidget* w);

    // The saved frame; an empty rect when none was saved or it does not make sense.
    QRect windowGeometry() const;
    void setWindowGeometry(const QRect& frame);
    // Where a window with the saved frame `saved` goes among `screens` (available areas, the
    // first is the primary screen): the saved frame when its title bar lies on one of them,
    // otherwise `fallbackSize` centred on the primary screen (its top left corner on the screen
    // even when the screen is smaller). The size is never below `minimum`.
    static QRect placeOnScreens(const QRect& saved, const QList<QRect>& screens, QSize minimum,
                                QSize fallbackSize);

    // Seconds, 1..60; `fallback` when not saved or out of range.
    int replyTimeoutSeconds(int fallback) const;
    void setReplyTimeoutSeconds(int seconds);

    QString manualAddress() const;
    void setManualAddress(const QString& address);

    // The last folder chosen in the dialog named `dialog`; empty when none or it no longer exists.
    QString lastFolder(const QString& dialog) const;
    void setLastFolder(const QString& dialog, const QString& folder);

    // Newest first, at most maxRecentFiles, no duplicates (missing files are kept, for the list to
    // show them greyed).
    QStringList recentFiles(const QString& list) const;
    void addRecentFile(const QString& list, const QString& path);
    void removeRecentFile(const QString& list, const QString& path);

    // The I/O check's polling rate (`fallback` when outside min..max) and temperature unit
    // ("C" or "F"; `fallback` otherwise).
    int ioCheckRate(int fallback, int min, int max) const;
    void setIoCheckRate(int rate);
    QString temperatureUnit(const QString& fallback) const;
    void setTemperatureUnit(const QString& unit);

    // The window's language chosen in About ("en", "de", …); empty for the desktop's language.
    // Only letters are kept: anything else reads as empty.
    QString language() const;
    void setLanguage(const QString& language);

    // Writes pending changes to the file.
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tarvek
