#include "checkout/CheckoutReport.h"

#include "coupler/Tarvek.h"
#include "modules/Slot.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace tarvek::checkout {

namespace {

QString typeText(iocheck::IoPointType type) {
    switch (type) {
    case iocheck::IoPointType::coil:
        return QStringLiteral("Discrete output");
    case iocheck::IoPointType::discreteInput:
        return QStringLiteral("Discrete input");
    case iocheck::IoPointType::inputRegister:
        return QStringLiteral("Analog input");
    case iocheck::IoPointType::holdingRegister:
        return QStringLiteral("Analog output");
    }
    return QString();
}

QString whenText(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

QString stateColor(PointState s) {
    switch (s) {
    case PointState::passed:
        return QStringLiteral("#1b7f2a");
    case PointState::failed:
        return QStringLiteral("#b00020");
    case PointState::skipped:
        return QStringLiteral("#7a5c00");
    case PointState::unchecked:
        return QStringLiteral("#555555");
    }
    return QString();
}

QString table(const QStringList& header, const std::vector<QStringList>& rows) {
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                                  "<thead><tr>");
    for (const QString& h : header)
        html += QStringLiteral("<th bgcolor=\"#e6e6e6\" align=\"left\">") + esc(h) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>");
    return html;
}

std::optional<QString> writeBytesWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    const auto abandon = [&file, &path](const QString& why) {
        file.cancelWriting();
        return QStringLiteral("Cannot write %1: %2").arg(path, why);
    };
    if (file.write(bytes) != bytes.size())
        return abandon(file.errorString());
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return abandon(file.errorString());
#ifdef Q_OS_UNIX
    if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit())
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace

std::vector<CsvRow> reportCsvRows(const Checkout& checkout) {
    std::vector<CsvRow> rows;
    rows.push_back({QStringLiteral("TAG"), QStringLiteral("DESCRIPTION"), QStringLiteral("SLOT"),
                    QStringLiteral("CHANNEL"), QStringLiteral("DIRECTION"), QStringLiteral("ADDRESS"),
                    QStringLiteral("TYPE"), QStringLiteral("RESULT"), QStringLiteral("EVIDENCE"),
                    QStringLiteral("WHO"), QStringLiteral("WHEN"), QStringLiteral("NOTE")});
    for (const CheckoutPoint& p : checkout.points)
        rows.push_back({p.entry.tag, p.entry.description, QString::number(p.entry.slot),
                        QString::number(p.entry.channel),
                        p.entry.output ? QStringLiteral("output") : QStringLiteral("input"), p.registerText(),
                        typeText(p.type), stateName(p.state), p.evidence(), p.who,
                        p.when.isValid() ? p.when.toUTC().toString(Qt::ISODate) : QString(), p.note});
    return rows;
}

QString reportHtml(const Checkout& checkout) {
    const Progress progress = checkout.progress();
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>body{font-family:sans-serif;font-size:9pt} "
                       "table{border-collapse:collapse;margin-bottom:8pt} th,td{vertical-align:top} "
                       "h1{font-size:16pt} h2{font-size:12pt;margin-top:12pt}</style></head><body>\n")
            .arg(esc(reportTitle));
    html += QStringLiteral("<h1>%1</h1>\n").arg(esc(reportTitle));
    std::vector<QStringList> head;
    if (!checkout.plant.isEmpty())
        head.push_back({QStringLiteral("Plant"), esc(checkout.plant)});
    if (!checkout.project.isEmpty())
        head.push_back({QStringLiteral("Project"), esc(checkout.project)});
    head.push_back({QStringLiteral("Coupler"), esc(checkout.coupler.alias)});
    head.push_back({QStringLiteral("IP address"), esc(checkout.coupler.ip)});
    head.push_back({QStringLiteral("MAC address"), esc(checkout.coupler.mac)});
    head.push_back({QStringLiteral("Firmware"), esc(checkout.coupler.firmware)});
    if (!checkout.stationFile.isEmpty())
        head.push_back({QStringLiteral("Station file"), esc(checkout.stationFile)});
    if (!checkout.stationSha256.isEmpty())
        head.push_back({QStringLiteral("Station file SHA-256"), esc(checkout.stationSha256)});
    head.push_back({QStringLiteral("Checked by"), esc(checkout.person)});
    head.push_back({QStringLiteral("Started"), esc(whenText(checkout.created))});
    head.push_back({QStringLiteral("Last change"), esc(whenText(checkout.updated))});
    head.push_back({QStringLiteral("Progress"), esc(progress.text())});
    html += table({QStringLiteral("Item"), QStringLiteral("Value")}, head);

    html += QStringLiteral("<h2>System settings</h2>\n");
    std::vector<QStringList> system;
    for (const compare::Setting& s : checkout.system)
        system.push_back({esc(s.option), esc(s.value)});
    html += table({QStringLiteral("Setting"), QStringLiteral("Value")}, system);

    Tarvek station;
    QString stationError;
    try {
        loadStation(checkout, station);
    } catch (const std::exception& e) {
        stationError = QString::fromUtf8(e.what());
    }
    html += QStringLiteral("<h2>Station</h2>\n");
    if (!stationError.isEmpty()) {
        html += QStringLiteral("<p>The station's slot records cannot be read (%1); modules: %2</p>")
                    .arg(esc(stationError), esc(checkout.modules.join(QStringLiteral(", "))));
    } else {
        std::vector<QStringList> modules;
        for (size_t i = 0; i < station.slots.size(); ++i) {
            const Slot& slot = *station.slots[i];
            QStringList options;
            for (const compare::Setting& s : compare::slotSettings(slot))
                options << esc(s.option) + QStringLiteral(": ") + esc(s.value);
            modules.push_back(
                {QString::number(i + 1), esc(slot.name()), options.join(QStringLiteral("<br>"))});
        }
        html += table({QStringLiteral("Slot"), QStringLiteral("Module"), QStringLiteral("Options")}, modules);

        html += QStringLiteral("<h2>Register map</h2>\n");
        try {
            std::vector<CsvRow> map = registerMapRowsWithTags(station, checkout.ioList());
            std::vector<QStringList> rows;
            QStringList header;
            for (const CsvRow& row : map) {
                if (row.isEmpty())
                    continue;
                if (header.isEmpty()) {
                    header = row;
                    continue;
                }
                if (row == header)
                    continue;
                QStringList cells;
                for (const QString& c : row) {
                    QString v = c;
                    if (v.startsWith(QStringLiteral("=\"")) && v.endsWith(QLatin1Char('"')))
                        v = v.mid(2, v.size() - 3);
                    cells << esc(v);
                }
                rows.push_back(cells);
            }
            html += table(header, rows);
        } catch (const std::exception& e) {
            html += QStringLiteral("<p>The register map cannot be shown: %1</p>")
                        .arg(esc(QString::fromUtf8(e.what())));
        }
    }

    html += QStringLiteral("<h2>Checkout</h2>\n");
    std::vector<QStringList> points;
    for (const CheckoutPoint& p : checkout.points) {
        QString evidence = esc(p.evidence());
        if (!p.flag.isEmpty())
            evidence += QStringLiteral("<br><b>%1</b>").arg(esc(p.flag));
        points.push_back({esc(p.entry.tag), esc(p.entry.description),
                          QStringLiteral("%1/%2").arg(p.entry.slot).arg(p.entry.channel),
                          esc(p.registerText()), esc(typeText(p.type)),
                          QStringLiteral("<font color=\"%1\"><b>%2</b></font>")
                              .arg(stateColor(p.state), esc(stateName(p.state))),
                          evidence, esc(p.who), esc(whenText(p.when)), esc(p.note)});
    }
    html += table({QStringLiteral("Tag"), QStringLiteral("Description"), QStringLiteral("Slot/Channel"),
                   QStringLiteral("Address"), QStringLiteral("Type"), QStringLiteral("Result"),
                   QStringLiteral("Evidence"), QStringLiteral("Who"), QStringLiteral("When"),
                   QStringLiteral("Note")},
                  points);

    html += QStringLiteral("<h2>Totals</h2>\n");
    html += table(
        {QStringLiteral("Points"), QStringLiteral("Passed"), QStringLiteral("Failed"),
         QStringLiteral("Skipped"), QStringLiteral("Unchecked")},
        {{QString::number(progress.total), QString::number(progress.passed), QString::number(progress.failed),
          QString::number(progress.skipped), QString::number(progress.unchecked())}});

    html += QStringLiteral("<h2>Open points</h2>\n");
    std::vector<QStringList> open;
    for (const CheckoutPoint& p : checkout.points)
        if (p.state == PointState::unchecked || p.state == PointState::failed)
            open.push_back({esc(p.entry.tag), esc(p.place()), esc(stateName(p.state)),
                            esc(p.flag.isEmpty() ? p.note : p.flag)});
    if (open.empty())
        html += QStringLiteral("<p>None.</p>\n");
    else
        html += table(
            {QStringLiteral("Tag"), QStringLiteral("Point"), QStringLiteral("Result"), QStringLiteral("Why")},
            open);

    html +=
        QStringLiteral("<h2>Signatures</h2>\n"
                       "<table border=\"0\" cellpadding=\"6\" width=\"100%\">"
                       "<tr><td width=\"50%\"><br><br>______________________________<br>Commissioned by "
                       "(name, date, signature)</td>"
                       "<td width=\"50%\"><br><br>______________________________<br>Accepted for the plant "
                       "owner (name, date, signature)</td></tr></table>\n");
    html += QStringLiteral("</body></html>\n");
    return html;
}

std::optional<QString> writeReportHtml(const Checkout& checkout, const QString& path) {
    return writeTextFileWhole(path, reportHtml(checkout));
}

std::optional<QString> writeReportCsv(const Checkout& checkout, const QString& path) {
    return writeTextFileWhole(path, toCsv(reportCsvRows(checkout)));
}

std::optional<QString> writeReportPdf(const Checkout& checkout, const QString& path) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setTitle(reportTitle);
        writer.setCreator(QStringLiteral("TARVEK Configurator"));
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSizeF(7.5);
        document.setDefaultFont(font);
        document.setHtml(reportHtml(checkout));
        // Not paginated here: print() lays the copy out on A4 with a margin and a page number
        // at the foot of every page; the tables' header rows come again on every page.
        document.print(&writer);
    }
    if (bytes.isEmpty())
        return QStringLiteral("Cannot write %1: the PDF could not be made").arg(path);
    return writeBytesWhole(path, bytes);
}

} // namespace tarvek::checkout
