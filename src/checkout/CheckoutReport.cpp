/*
 * Turns a Checkout into a printable report as HTML or PDF, and into a flat CSV of its points.
 * reportBlocks makes the content once, as a list of titles, tables and paragraphs; reportHtml and
 * PdfPainter each render that same list, so a change of content belongs there and shows in both.
 * The CSV takes its rows straight from the points. HTML and CSV text go to writeTextFileWhole,
 * while the PDF is painted into memory first and then saved by writeBytesWhole. The write
 * functions return nothing on success and an error text otherwise.
 */
#include "checkout/CheckoutReport.h"

#include "common/Errors.h"
#include "coupler/Tarvek.h"
#include "modules/Slot.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cstdio>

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

// Local time to the minute for the HTML and PDF report; the CSV writes UTC instead. A time of
// 10:30 UTC shows as 12:30 at UTC+2.
QString whenText(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// Text from the checkout has to pass through here before it enters markup, or a note like "flow <
// 5" could be taken for a tag.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

QColor stateColor(PointState s) {
    switch (s) {
    case PointState::passed:
        return QColor(0x1b, 0x7f, 0x2a);
    case PointState::failed:
        return QColor(0xb0, 0x00, 0x20);
    case PointState::skipped:
        return QColor(0x7a, 0x5c, 0x00);
    case PointState::unchecked:
        return QColor(0x55, 0x55, 0x55);
    }
    return QColor();
}

// The report's content, drawn as HTML or painted on PDF pages.
struct Cell {
    QString text; // lines separated by '\n'
    bool bold = false;
    QColor color;  // invalid: the text colour
    QString extra; // a second, bold part under the text (a point's flag)
};
Cell cell(const QString& text) {
    return Cell{text, false, QColor(), QString()};
}

struct Table {
    // The number of headers sets the number of columns: on PDF pages a shorter row is filled with
    // empty boxes and cells beyond it are not drawn.
    QStringList header;
    std::vector<std::vector<Cell>> rows;
    // The PDF uses these only when there is one per column; HTML gives a width to the columns that
    // have one.
    std::vector<int> widths; // percent per column; empty: equal
};

struct Block {
    enum class Kind { title, heading, paragraph, table, signatures };
    Kind kind = Kind::paragraph;
    QString text;
    Table table;
};

// Blocks are rendered in the order they are added, so moving a section here moves it in HTML and
// PDF alike.
std::vector<Block> reportBlocks(const Checkout& checkout) {
    std::vector<Block> blocks;
    const auto heading = [&blocks](const QString& text) {
        blocks.push_back({Block::Kind::heading, text, {}});
    };
    const auto table = [&blocks](Table t) {
        blocks.push_back({Block::Kind::table, QString(), std::move(t)});
    };
    // Makes a table of plain cells with widths for two columns. A caller with another number of
    // columns must replace or clear the widths right after adding the table.
    const auto pairs = [](const QStringList& header, const std::vector<QStringList>& rows) {
        Table t{header, {}, {35, 65}};
        for (const QStringList& r : rows) {
            std::vector<Cell> cells;
            for (const QString& c : r)
                cells.push_back(cell(c));
            t.rows.push_back(cells);
        }
        return t;
    };
    const Progress progress = checkout.progress();
    blocks.push_back({Block::Kind::title, reportTitle, {}});
    std::vector<QStringList> head;
    if (!checkout.plant.isEmpty())
        head.push_back({QStringLiteral("Plant"), checkout.plant});
    if (!checkout.project.isEmpty())
        head.push_back({QStringLiteral("Project"), checkout.project});
    head.push_back({QStringLiteral("Coupler"), checkout.coupler.alias});
    head.push_back({QStringLiteral("IP address"), checkout.coupler.ip});
    head.push_back({QStringLiteral("MAC address"), checkout.coupler.mac});
    head.push_back({QStringLiteral("Firmware"), checkout.coupler.firmware});
    if (!checkout.stationFile.isEmpty())
        head.push_back({QStringLiteral("Station file"), checkout.stationFile});
    if (!checkout.stationSha256.isEmpty())
        head.push_back({QStringLiteral("Station file SHA-256"), checkout.stationSha256});
    head.push_back({QStringLiteral("Checked by"), checkout.person});
    head.push_back({QStringLiteral("Started"), whenText(checkout.created)});
    head.push_back({QStringLiteral("Last change"), whenText(checkout.updated)});
    head.push_back({QStringLiteral("Progress"), progress.text()});
    table(pairs({QStringLiteral("Item"), QStringLiteral("Value")}, head));

    heading(QStringLiteral("System settings"));
    std::vector<QStringList> system;
    for (const compare::Setting& s : checkout.system)
        system.push_back({s.option, s.value});
    table(pairs({QStringLiteral("Setting"), QStringLiteral("Value")}, system));

    Tarvek station;
    QString stationError;
    // The error is kept as text so that the points, totals and signatures still get into the
    // report when the station cannot be loaded.
    try {
        loadStation(checkout, station);
    } catch (const std::exception& e) {
        stationError = errorText(e);
    }
    heading(QStringLiteral("Station"));
    if (!stationError.isEmpty()) {
        blocks.push_back({Block::Kind::paragraph,
                          QStringLiteral("The station's slot records cannot be read (%1); modules: %2")
                              .arg(stationError, checkout.modules.join(QStringLiteral(", "))),
                          {}});
    } else {
        Table modules{
            {QStringLiteral("Slot"), QStringLiteral("Module"), QStringLiteral("Options")}, {}, {6, 10, 84}};
        // Slots are numbered from 1 in the report: station.slots[0] is slot 1.
        for (size_t i = 0; i < station.slots.size(); ++i) {
            const Slot& slot = *station.slots[i];
            QStringList options;
            for (const compare::Setting& s : compare::slotSettings(slot))
                options << s.option + QStringLiteral(": ") + s.value;
            modules.rows.push_back(
                {cell(QString::number(i + 1)), cell(slot.name()), cell(options.join(QLatin1Char('\n')))});
        }
        table(modules);

        heading(QStringLiteral("Register map"));
        // Has its own handler so that a failure here costs only the map; the module table above is
        // already in the report.
        try {
            Table map;
            for (const CsvRow& row : registerMapRowsWithTags(station, checkout.ioList())) {
                if (row.isEmpty())
                    continue;
                // The first row that is not empty becomes the header. Later copies of it are
                // dropped below, since the renderers draw the header themselves.
                if (map.header.isEmpty()) {
                    map.header = row;
                    continue;
                }
                if (row == map.header)
                    continue;
                std::vector<Cell> cells;
                for (const QString& c : row) {
                    QString v = c;
                    // Takes off the ="..." form, which makes a spreadsheet keep a value as text:
                    // for ="00017" with its 8 characters, mid(2, 5) leaves 00017.
                    if (v.startsWith(QStringLiteral("=\"")) && v.endsWith(QLatin1Char('"')))
                        v = v.mid(2, v.size() - 3);
                    cells.push_back(cell(v));
                }
                map.rows.push_back(cells);
            }
            // Eleven widths adding up to 100. With another number of map columns the PDF falls
            // back to equal widths.
            map.widths = {7, 9, 7, 9, 8, 9, 5, 11, 15, 8, 12};
            table(map);
        } catch (const std::exception& e) {
            blocks.push_back({Block::Kind::paragraph,
                              QStringLiteral("The register map cannot be shown: ") + errorText(e),
                              {}});
        }
    }

    heading(QStringLiteral("Checkout"));
    Table points{{QStringLiteral("Tag"), QStringLiteral("Description"), QStringLiteral("Slot/Channel"),
                  QStringLiteral("Address"), QStringLiteral("Type"), QStringLiteral("Result"),
                  QStringLiteral("Evidence"), QStringLiteral("Who"), QStringLiteral("When"),
                  QStringLiteral("Note")},
                 {},
                 {8, 10, 7, 7, 7, 8, 30, 7, 8, 8}};
    for (const CheckoutPoint& p : checkout.points) {
        Cell result{stateName(p.state), true, stateColor(p.state), QString()};
        Cell evidence{p.evidence(), false, QColor(), p.flag};
        points.rows.push_back({cell(p.entry.tag), cell(p.entry.description),
                               cell(QStringLiteral("%1/%2").arg(p.entry.slot).arg(p.entry.channel)),
                               cell(p.registerText()), cell(typeText(p.type)), result, evidence, cell(p.who),
                               cell(whenText(p.when)), cell(p.note)});
    }
    table(points);

    heading(QStringLiteral("Totals"));
    table(pairs(
        {QStringLiteral("Points"), QStringLiteral("Passed"), QStringLiteral("Failed"),
         QStringLiteral("Skipped"), QStringLiteral("Unchecked")},
        {{QString::number(progress.total), QString::number(progress.passed), QString::number(progress.failed),
          QString::number(progress.skipped), QString::number(progress.unchecked())}}));
    // pairs() has set 35 and 65 percent, but this table has five columns. Without the clearing,
    // HTML would give the first two the whole width.
    blocks.back().table.widths.clear();

    heading(QStringLiteral("Open points"));
    // Open means unchecked or failed; skipped points are not listed. The reason shown is the flag,
    // or the note when there is no flag.
    std::vector<QStringList> open;
    for (const CheckoutPoint& p : checkout.points)
        if (p.state == PointState::unchecked || p.state == PointState::failed)
            open.push_back({p.entry.tag, p.place(), stateName(p.state), p.flag.isEmpty() ? p.note : p.flag});
    if (open.empty())
        blocks.push_back({Block::Kind::paragraph, QStringLiteral("None."), {}});
    else {
        table(pairs(
            {QStringLiteral("Tag"), QStringLiteral("Point"), QStringLiteral("Result"), QStringLiteral("Why")},
            open));
        blocks.back().table.widths = {15, 20, 15, 50};
    }

    heading(QStringLiteral("Signatures"));
    blocks.push_back({Block::Kind::signatures, QString(), {}});
    return blocks;
}

const QString signatureLeft = QStringLiteral("Commissioned by (name, date, signature)");
const QString signatureRight = QStringLiteral("Accepted for the plant owner (name, date, signature)");

// Escapes first and adds tags afterwards; the other way round the line breaks and bold tags would
// be escaped too and show as text.
QString htmlCell(const Cell& c) {
    QString text = esc(c.text).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (c.bold)
        text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
    // name() gives the colour as #rrggbb, so a passed point gets #1b7f2a. With two texts arg()
    // works in one pass and leaves a %1 within the cell's text alone.
    if (c.color.isValid())
        text = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(c.color.name(), text);
    if (!c.extra.isEmpty())
        text += QStringLiteral("<br><b>%1</b>").arg(esc(c.extra));
    return text;
}

QString htmlTable(const Table& t) {
    QString html = QStringLiteral("<table><thead><tr>");
    for (qsizetype i = 0; i < t.header.size(); ++i)
        html += size_t(i) < t.widths.size() ? QStringLiteral("<th style=\"width:%1%\">%2</th>")
                                                  .arg(t.widths[size_t(i)])
                                                  .arg(esc(t.header[i]))
                                            : QStringLiteral("<th>%1</th>").arg(esc(t.header[i]));
    html += QStringLiteral("</tr></thead><tbody>\n");
    for (const auto& row : t.rows) {
        html += QStringLiteral("<tr>");
        for (const Cell& c : row)
            html += QStringLiteral("<td>") + htmlCell(c) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

// Replaces the file as a whole: QSaveFile writes to a temporary file and puts it in place only on
// commit(), so after a failed write the old file is still there. No value means success.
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
    // Forces the data to disk before commit() renames the file, so that a power loss does not
    // leave the new name on missing data. flush() has to come first, as fsync() knows nothing of
    // bytes still in Qt's buffer. EINVAL and ENOTSUP mean the file cannot be synced at all and are
    // not treated as errors.
    if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit())
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace

// Independent of reportBlocks: one row per point, with slot and channel as separate columns and
// the time as UTC in ISO form. The order of the values has to follow the header row.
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
    // The styles are part of the page, so the file needs no style sheet beside it. arg() replaces
    // only %1; a % before other characters, as in 100%;, stays.
    QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
            "body{font-family:sans-serif;font-size:10pt;margin:2em}\n"
            "table{border-collapse:collapse;width:100%;margin-bottom:1em}\n"
            "th,td{border:1px solid #888;padding:2px 4px;vertical-align:top;text-align:left}\n"
            "th{background:#e6e6e6}\n"
            "h1{font-size:18pt} h2{font-size:13pt;margin-top:1.5em}\n"
            ".sign{display:flex;gap:4em;margin-top:3em} .sign div{flex:1;border-top:1px solid #000;"
            "padding-top:4px}\n"
            "@media print{thead{display:table-header-group}}\n"
            "</style></head><body>\n")
            .arg(esc(reportTitle));
    for (const Block& b : reportBlocks(checkout)) {
        switch (b.kind) {
        case Block::Kind::title:
            html += QStringLiteral("<h1>%1</h1>\n").arg(esc(b.text));
            break;
        case Block::Kind::heading:
            html += QStringLiteral("<h2>%1</h2>\n").arg(esc(b.text));
            break;
        case Block::Kind::paragraph:
            html += QStringLiteral("<p>%1</p>\n").arg(esc(b.text));
            break;
        case Block::Kind::table:
            html += htmlTable(b.table);
            break;
        case Block::Kind::signatures:
            html += QStringLiteral("<div class=\"sign\"><div>%1</div><div>%2</div></div>\n")
                        .arg(esc(signatureLeft), esc(signatureRight));
            break;
        }
    }
    return html + QStringLiteral("</body></html>\n");
}

std::optional<QString> writeReportHtml(const Checkout& checkout, const QString& path) {
    return writeTextFileWhole(path, reportHtml(checkout));
}

std::optional<QString> writeReportCsv(const Checkout& checkout, const QString& path) {
    return writeTextFileWhole(path, toCsv(reportCsvRows(checkout)));
}

namespace {

// Paints the blocks on A4 landscape pages: tables row by row, a row that does not fit starts a
// new page with the table's header again, and every page gets its number at the foot.
class PdfPainter {
public:
    // QPainter starts on the writer right here, so resolution and page layout must be set before
    // this object is made; the sizes below depend on them.
    explicit PdfPainter(QPdfWriter& writer) : m_writer(writer), m_painter(&writer) {
        m_page = QRect(0, 0, writer.width(), writer.height()); // the paintable area, margins taken off
        m_body = font(7.5, false);
        m_bold = font(7.5, true);
        m_pad = px(0.8);
        // Two text lines are kept free at the foot of the page. The metrics are taken for the
        // writer, since screen metrics would not fit its resolution.
        m_footer = QFontMetrics(m_body, &m_writer).height() * 2;
        m_y = 0;
    }

    // Each block is drawn at m_y and moves m_y down; what has no room starts a new page. Call it
    // once: it ends the painter.
    void paint(const std::vector<Block>& blocks) {
        for (const Block& b : blocks) {
            switch (b.kind) {
            case Block::Kind::title:
                text(b.text, font(16, true), px(3));
                break;
            case Block::Kind::heading:
                space(px(3));
                text(b.text, font(11, true), px(1.5), true);
                break;
            case Block::Kind::paragraph:
                text(b.text, m_body, px(2));
                break;
            case Block::Kind::table:
                table(b.table);
                break;
            case Block::Kind::signatures:
                signatures();
                break;
            }
        }
        // newPage() numbers only the pages it leaves, so the last page gets its number here.
        footer();
        m_painter.end();
    }

    bool ok() const { return m_painter.isActive() || m_done; }

private:
    QFont font(double points, bool bold) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    // Millimetres to device pixels, rounded down: at 300 dpi 0.8 mm is 9.4 and gives 9.
    int px(double mm) const { return int(mm * m_writer.resolution() / 25.4); }
    // Content is meant to end above this line; the strip below belongs to the page number.
    int bottom() const { return m_page.height() - m_footer; }

    void footer() {
        m_painter.setFont(m_body);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, m_page.height() - m_footer / 2, m_page.width(), m_footer / 2),
                           Qt::AlignHCenter | Qt::AlignBottom, QString::number(m_pageNumber));
    }
    void newPage() {
        // The number has to be drawn before the writer turns the page and before the counter goes
        // up.
        footer();
        m_writer.newPage();
        ++m_pageNumber;
        m_y = 0;
    }
    void space(int h) {
        if (m_y > 0)
            m_y += h;
    }
    // keepWithNext: a heading moves to the next page when hardly anything fits below it.
    void text(const QString& t, const QFont& f, int after, bool keepWithNext = false) {
        m_painter.setFont(f);
        const QRect r = m_painter.boundingRect(QRect(0, 0, m_page.width(), 100000), Qt::TextWordWrap, t);
        // A heading asks for five times its own height: one 60 high needs 300 free, otherwise it
        // moves on.
        if (m_y + r.height() + (keepWithNext ? r.height() * 4 : 0) > bottom())
            newPage();
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, m_y, m_page.width(), r.height()), Qt::TextWordWrap, t);
        m_y += r.height() + after;
    }

    std::vector<int> columns(const Table& t) const {
        const size_t n = size_t(t.header.size());
        // Equal shares unless there is a percent for each column. max() avoids a division by zero
        // for a table with no header.
        std::vector<int> widths(n, m_page.width() / int(std::max<size_t>(n, 1)));
        if (t.widths.size() == n) {
            int total = 0;
            for (int w : t.widths)
                total += w;
            // Scaled by the real total, so the percents need not add up to 100: with a page 1000
            // wide, 6, 10 and 84 give 60, 100 and 840. Rounding down can leave a few pixels free
            // on the right.
            for (size_t i = 0; i < n; ++i)
                widths[i] = m_page.width() * t.widths[i] / std::max(total, 1);
        }
        return widths;
    }

    // Must measure with the same fonts, padding and wrapping that drawRow uses, or text would run
    // out of its box.
    int cellHeight(const Cell& c, int width) {
        const QRect area(0, 0, width - 2 * m_pad, 100000);
        m_painter.setFont(c.bold ? m_bold : m_body);
        int h = c.text.isEmpty() ? 0 : m_painter.boundingRect(area, Qt::TextWordWrap, c.text).height();
        if (!c.extra.isEmpty()) {
            m_painter.setFont(m_bold);
            h += m_painter.boundingRect(area, Qt::TextWordWrap, c.extra).height();
        }
        return h + 2 * m_pad;
    }

    // Draws at m_y and moves it down by height; finding room on the page is up to the caller.
    void drawRow(const std::vector<Cell>& row, const std::vector<int>& widths, int height, bool header) {
        int x = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            const QRect box(x, m_y, widths[i], height);
            if (header)
                m_painter.fillRect(box, QColor(0xe6, 0xe6, 0xe6));
            m_painter.setPen(QPen(QColor(0x88, 0x88, 0x88), 0));
            m_painter.drawRect(box);
            if (i < row.size()) {
                const Cell& c = row[i];
                const QRect inner = box.adjusted(m_pad, m_pad, -m_pad, -m_pad);
                m_painter.setFont(c.bold || header ? m_bold : m_body);
                m_painter.setPen(c.color.isValid() ? c.color : QColor(Qt::black));
                QRect used;
                // used receives the area the text took, so the extra part starts right below it,
                // or at the top when the cell has no text.
                m_painter.drawText(inner, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, c.text, &used);
                if (!c.extra.isEmpty()) {
                    m_painter.setFont(m_bold);
                    m_painter.setPen(Qt::black);
                    m_painter.drawText(inner.adjusted(0, c.text.isEmpty() ? 0 : used.height(), 0, 0),
                                       Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, c.extra);
                }
            }
            x += widths[i];
        }
        m_y += height;
    }

    void table(const Table& t) {
        const std::vector<int> widths = columns(t);
        std::vector<Cell> header;
        for (const QString& h : t.header)
            header.push_back(Cell{h, true, QColor(), QString()});
        const auto rowHeight = [&](const std::vector<Cell>& row) {
            int h = 0;
            for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
                h = std::max(h, cellHeight(row[i], widths[i]));
            return h;
        };
        const int headerHeight = rowHeight(header);
        bool headerDrawn = false;
        for (const auto& row : t.rows) {
            const int h = rowHeight(row);
            // Counts the header's height while it is still to be drawn, so a header is not left
            // alone at the foot of a page. With bottom() 2000, m_y 1900, header 60 and row 50 the
            // sum is 2010: a new page starts, with the header at 0 and the row at 60. The test m_y
            // > 0 keeps a row taller than a page from leaving an empty page before it.
            if (m_y + (headerDrawn ? 0 : headerHeight) + h > bottom() && m_y > 0) {
                newPage();
                headerDrawn = false;
            }
            if (!headerDrawn) {
                drawRow(header, widths, headerHeight, true);
                headerDrawn = true;
            }
            drawRow(row, widths, h, false);
        }
        // A table without rows still shows its header.
        if (!headerDrawn)
            drawRow(header, widths, headerHeight, true);
        m_y += px(2);
    }

    void signatures() {
        const int h = px(25);
        // The 25 mm stay together: the line lies 18 mm down, with room to sign above it, then come
        // 1 mm of gap and 6 mm for the label.
        if (m_y + h > bottom())
            newPage();
        // Two fifths of the page each; as the second line starts at the half, one tenth stays free
        // between them.
        const int w = m_page.width() * 2 / 5;
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.setFont(m_body);
        const int line = m_y + px(18);
        for (const auto& [x, label] :
             {std::pair{0, signatureLeft}, std::pair{m_page.width() / 2, signatureRight}}) {
            m_painter.drawLine(x, line, x + w, line);
            m_painter.drawText(QRect(x, line + px(1), w, px(6)), Qt::AlignLeft | Qt::AlignTop, label);
        }
        m_y += h;
    }

    QPdfWriter& m_writer;
    QPainter m_painter;
    QRect m_page;
    QFont m_body, m_bold;
    int m_pad = 0;
    int m_footer = 0;
    int m_y = 0;
    int m_pageNumber = 1;
    bool m_done = false;
};

} // namespace

std::optional<QString> writeReportPdf(const Checkout& checkout, const QString& path) {
    QByteArray bytes;
    {
        // The inner scope ends the painter, writer and buffer before bytes is looked at.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        // Margins are left, top, right, bottom: the 297 by 210 mm page leaves 273 by 188 mm to
        // paint on.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 10), QPageLayout::Millimeter));
        writer.setTitle(reportTitle);
        writer.setCreator(QStringLiteral("TARVEK Configurator"));
        PdfPainter painter(writer);
        painter.paint(reportBlocks(checkout));
    }
    // Checked before the target is touched, so an existing file stays when no PDF came out.
    if (bytes.isEmpty())
        return QStringLiteral("Cannot write %1: the PDF could not be made").arg(path);
    return writeBytesWhole(path, bytes);
}

} // namespace tarvek::checkout
