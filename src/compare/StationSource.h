#pragma once
// Where a station to compare comes from: a coupler at HOST[:PORT] (read with the connect sequence
// of the device selection screen) or a station file (loaded as "Open Offline Configuration File"
// loads it). Loading never writes anything to a device or a file.

#include "common/Notice.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace tarvek {

class Tarvek;

namespace compare {

struct StationSource {
    enum class Kind { device, file };
    Kind kind = Kind::file;
    QString host;
    int port = 502;
    QString path;

    // "198.18.0.10:502" or the file path as given.
    QString label() const;

    // A path naming an existing file is a file; otherwise an IPv4 address with an optional
    // ":PORT" is a device; anything else is taken as a file (which then fails to load).
    static StationSource fromArgument(const QString& text);
};

struct LoadResult {
    bool ok = false;
    QString error; // why the station could not be read, as the user should read it
    // For a file: the window's notice, as "Open Offline Configuration File" gives it for the same
    // file (error names the file as well).
    QString notice = QString();
};

// Loads a station file into a fresh coupler object (nothing is sent anywhere).
LoadResult loadStationFile(Tarvek& into, const QString& path);

// Fills the coupler object (fresh, not the program's own) from the source. A device is read whole
// and disconnected afterwards; notices of the connect sequence go to notify.
QCoro::Task<LoadResult> loadStation(Tarvek& into, StationSource source, NoticeSink notify);

} // namespace compare
} // namespace tarvek
