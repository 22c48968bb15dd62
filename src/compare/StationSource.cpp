/*
 * Works out whether a text argument means a file or a coupler, and fills a coupler object from
 * either. Both loaders pass a notice sink to the code they call and keep the first red notice as
 * the reason for a failure. loadStation() hands files to loadStationFile() and otherwise awaits
 * the connect sequence, disconnects, and then judges the result.
 */
#include "compare/StationSource.h"

#include "common/Ipv4.h"

#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "files/StationFiles.h"

#include <QFileInfo>

namespace tarvek::compare {

QString StationSource::label() const {
    return kind == Kind::device ? QStringLiteral("%1:%2").arg(host).arg(port) : path;
}

StationSource StationSource::fromArgument(const QString& text) {
    StationSource s;
    s.path = text;
    // Checked before the address is parsed, so an existing file wins even when its name looks like
    // an address.
    if (QFileInfo(text).isFile())
        return s;
    // s.port still holds 502 here and is handed to the parser as the port argument.
    const HostPortParse device = parseHostPort(text, s.port);
    if (device.error != HostPortParse::Error::none)
        return s;
    s.kind = Kind::device;
    s.host = device.value.host;
    s.port = device.value.port;
    return s;
}

LoadResult loadStationFile(Tarvek& into, const QString& path) {
    QString error;
    const NoticeSink collect = [&error](const Notice& n) {
        if (n.color == NoticeColor::red && error.isEmpty())
            error = n.text;
    };
    const FileOpResult r = openOfflineConfiguration(
        into, [path]() -> std::optional<QString> { return path; }, collect);
    if (r != FileOpResult::done) {
        const QString why = error.isEmpty() ? QStringLiteral("could not be read") : error;
        return LoadResult{false, QStringLiteral("%1: %2").arg(path, why), why};
    }
    return LoadResult{true, QString()};
}

QCoro::Task<LoadResult> loadStation(Tarvek& into, StationSource source, NoticeSink notify) {
    if (source.kind == StationSource::Kind::file)
        co_return loadStationFile(into, source.path);

    QString firstRed;
    // firstRed is captured by reference; it lives in the coroutine frame, so it stays valid while
    // the sequence is awaited.
    const NoticeSink watch = [&firstRed, notify](const Notice& n) {
        if (n.color == NoticeColor::red && firstRed.isEmpty())
            firstRed = n.text;
        if (notify)
            notify(n);
    };
    auto connecting = runConnectSequence(into, source.host, source.port, std::nullopt, watch);
    const ConnectOutcome outcome = co_await connecting;
    // Comes before the outcome is examined, so each return below leaves the coupler object
    // disconnected.
    into.disconnect();
    if (outcome != ConnectOutcome::handedOver)
        co_return LoadResult{false, firstRed.isEmpty()
                                        ? QStringLiteral("Failed to connect to device at ") + source.label()
                                        : firstRed};
    // A read that failed part-way, or a coupler whose configuration the sequence does not read,
    // would leave defaults in the object: never compared as the device's data.
    if (!firstRed.isEmpty())
        co_return LoadResult{false, QStringLiteral("%1: %2").arg(source.label(), firstRed)};
    if (into.status == TarvekStatus::waitingConfig || into.status == TarvekStatus::slotMismatch)
        co_return LoadResult{false,
                             QStringLiteral("%1: the coupler reports %2; its configuration was not read")
                                 .arg(source.label(), statusName(into.status))};
    co_return LoadResult{true, QString()};
}

} // namespace tarvek::compare
