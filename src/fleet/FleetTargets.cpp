/*
 * Turns typed addresses, hosts files and discovery results into lists of targets. Hosts file lines
 * go through the same parser as single addresses, and its errors are passed on with file name and
 * line number. Discovery results are filtered by alias and firmware version before duplicates are
 * dropped. Input that cannot be used throws TargetError rather than being left out.
 */
#include "fleet/FleetTargets.h"

#include "common/Ipv4.h"

#include <QFile>
#include <QRegularExpression>

namespace tarvek::fleet {

Target parseTarget(const QString& text) {
    // Its port already holds the default of 502 and is passed to the parser as the value for a
    // text without a port.
    Target target;
    // The address comes in its plain form, so "010.0.0.1" and "10.0.0.1" are one device.
    const HostPortParse parsed = parseHostPort(text, target.port);
    switch (parsed.error) {
    case HostPortParse::Error::host:
        throw TargetError(QStringLiteral("Invalid target: %1 (HOST[:PORT] with an IPv4 address)").arg(text));
    case HostPortParse::Error::port:
        throw TargetError(QStringLiteral("Invalid port in target: %1").arg(text));
    case HostPortParse::Error::none:
        break;
    }
    target.host = parsed.value.host;
    target.port = parsed.value.port;
    return target;
}

// The first bad line ends the reading with an exception, so a caller gets the full list or none.
// Duplicates are kept here.
std::vector<Target> readHostsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TargetError(QStringLiteral("Cannot read the hosts file %1: %2").arg(path, file.errorString()));
    std::vector<Target> out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The comment is cut off before trimming, so "HOST  # hall 2" leaves "HOST". Trimming also
        // removes the carriage return of files with Windows line ends.
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        try {
            out.push_back(parseTarget(line));
        } catch (const TargetError& e) {
            // The index counts from 0 and the reported line from 1; skipped lines are counted too,
            // so the number matches an editor's.
            throw TargetError(QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(e.message()));
        }
    }
    return out;
}

// The first copy wins, with its alias. Hosts are compared as text, so they must be in the plain
// form parseTarget gives. The time grows with the square of the list length.
std::vector<Target> withoutDuplicates(const std::vector<Target>& targets) {
    std::vector<Target> out;
    for (const Target& t : targets) {
        bool seen = false;
        for (const Target& o : out)
            seen = seen || o.sameDevice(t);
        if (!seen)
            out.push_back(t);
    }
    return out;
}

Version Version::parse(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith('v') || t.startsWith('V'))
        t = t.mid(1);
    // "v1.2" becomes the parts 1 and 2 and gives 1.2.0. An empty part, as in "1..2", fails the
    // number conversion below and is refused.
    const QStringList parts = t.split('.');
    if (t.isEmpty() || parts.size() > 3)
        throw TargetError(QStringLiteral("Invalid version: %1 (MAJOR[.MINOR[.PATCH]])").arg(text));
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 255)
            throw TargetError(QStringLiteral("Invalid version: %1 (MAJOR[.MINOR[.PATCH]])").arg(text));
    }
    return {values[0], values[1], values[2]};
}

std::vector<Target> targetsFromDiscovery(const DiscoveryResult& result, const DiscoveryFilter& filter) {
    // The converted pattern is anchored, so it has to match the whole alias: "Line2-*" accepts
    // "Line2-A" but not "OldLine2-A".
    const QRegularExpression glob =
        filter.aliasGlob.isEmpty()
            ? QRegularExpression()
            : QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter.aliasGlob));
    std::vector<Target> out;
    for (const auto& [number, d] : result) {
        if (!filter.aliasGlob.isEmpty() && !glob.match(d.aliasText()).hasMatch())
            continue;
        // Compared as numbers from major to patch, so 1.9.0 is older than 1.10.0. A coupler with
        // exactly the given version is left out.
        if (filter.olderThan && !(Version{d.verMajor, d.verMinor, d.verPatch} < *filter.olderThan))
            continue;
        Target t;
        t.host = d.ip;
        t.port = d.portNumber();
        t.alias = d.aliasText();
        out.push_back(t);
    }
    return withoutDuplicates(out);
}

} // namespace tarvek::fleet
