/*
 * Turns a CSV list of tagged points into IoList entries checked against the station, and joins the
 * tags to other tables. parseIoList() decodes the bytes, lets records() split them, checks the
 * header and then each row, and collects every problem it meets so that one refusal can name them
 * all. An import is all or nothing: a single bad row throws IoListRefusal and no list comes back.
 * The find functions search the finished entries, and ioListCsv() writes them out under the column
 * names the parser knows.
 */
#include "checkout/IoList.h"

#include "coupler/Tarvek.h"
#include "modules/Slot.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace tarvek::checkout {

// None gives an empty text, which is also what the import reads as no normal state.
QString normalName(NormalState normal) {
    switch (normal) {
    case NormalState::none:
        return QString();
    case NormalState::open:
        return QStringLiteral("open");
    case NormalState::closed:
        return QStringLiteral("closed");
    }
    return QString();
}

// Direction is part of the search because one slot and channel can be both an input and an output.
// The pointer leads into entries and is no longer valid once that vector changes.
const IoListEntry* IoList::find(int slot, int channel, bool output) const {
    for (const IoListEntry& e : entries)
        if (e.slot == slot && e.channel == channel && e.output == output)
            return &e;
    return nullptr;
}

const IoListEntry* IoList::find(const iocheck::IoPoint& point) const {
    return find(point.slot, point.channel, point.isOutput());
}

QString IoList::tagOf(const iocheck::IoPoint& point) const {
    const IoListEntry* e = find(point);
    return e ? e->tag : QString();
}

// Compares tags exactly, upper and lower case included, as the duplicate check of the import does.
const IoListEntry* IoList::findTag(const QString& tag) const {
    for (const IoListEntry& e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// The message holds one problem per line for display; the list is kept as well for callers that
// want them singly.
IoListRefusal::IoListRefusal(const QStringList& problems)
    : TarvekException(QStringLiteral("The I/O list was not imported:\n") + problems.join(QLatin1Char('\n'))),
      m_problems(problems) {}

namespace {

// The records of CSV text: fields split at sep outside quotes; a quoted field may hold sep,
// quotes ("") and line breaks. Each record keeps the line it started on.
struct Record {
    int line = 0;
    QStringList fields;
};

// Walks the text once, character by character. quoted tells whether the position is inside quotes;
// wasQuoted remembers until the field ends that it had them. An unclosed quote is added to
// problems, and the records read so far are still returned.
std::vector<Record> records(const QString& text, QChar sep, QStringList& problems) {
    std::vector<Record> out;
    Record current;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    current.line = 1;
    const auto endField = [&] {
        // Spaces around a plain field are dropped, those inside quotes are kept at this stage.
        current.fields << (wasQuoted ? field : field.trimmed());
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        // Spreadsheets end a sheet with rows of separators only: they are blank too.
        const bool blank = std::all_of(current.fields.begin(), current.fields.end(),
                                       [](const QString& f) { return f.trimmed().isEmpty(); });
        if (!blank)
            out.push_back(current);
        current = Record{};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one: "a ""b""" becomes a "b". The
                // second is skipped, or it would be taken as the closing quote.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes count too, so that later problems name the line a text
                // editor shows.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only while nothing but blanks came before it. In a field
        // such as pipe 5" the quote is an ordinary character.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            // CRLF: the LF ends the record
        } else if (c == QLatin1Char('\n')) {
            // The record is closed before the count goes up; the next one then starts on the new
            // line.
            endRecord();
            ++line;
            current.line = line;
        } else {
            field += c;
        }
    }
    // Names the line the record started on, as the end of the text would say little about where
    // the quote was opened.
    if (quoted)
        problems << QStringLiteral("Line %1: a quoted field is not closed").arg(current.line);
    // Picks up a last row without a line break. After a closing line break both are empty and no
    // extra record is made.
    if (!field.isEmpty() || !current.fields.isEmpty())
        endRecord();
    return out;
}

// Empty text gives no value with ok true; unreadable text gives no value with ok false. "12,5"
// reads as 12.5, while "1.234,5" already has a point, keeps its comma and is refused.
std::optional<double> number(const QString& text, bool& ok) {
    ok = true;
    if (text.isEmpty())
        return std::nullopt;
    QString t = text;
    // Spreadsheets of many locales write a decimal comma.
    if (!t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString dirName(bool output) {
    return output ? QStringLiteral("output") : QStringLiteral("input");
}

} // namespace

// Works in stages that each stop the import: encoding, header, rows. Within the header and row
// stages problems are collected, not thrown one at a time.
IoList parseIoList(const QByteArray& bytes, const iocheck::IoPointList& points) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw IoListRefusal({QStringLiteral("The file is not UTF-8 text")});
    // A byte order mark left in the text would become part of the first column's name, and that
    // column would not be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only the header line decides, since descriptions further down may hold either character.
    // "tag;description;slot;channel" has three semicolons and no comma, so the semicolon wins; a
    // tie goes to the comma.
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    const QChar sep = firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(','))
                          ? QLatin1Char(';')
                          : QLatin1Char(',');
    QStringList problems;
    const std::vector<Record> rows = records(text, sep, problems);
    if (rows.empty())
        throw IoListRefusal({QStringLiteral("The file is empty: the first row names the columns (tag, "
                                            "description, slot, channel)")});
    std::map<QString, int> column;
    for (int i = 0; i < rows[0].fields.size(); ++i) {
        const QString name = rows[0].fields[i].trimmed().toLower();
        // Columns without a name are left out of the map, so whatever stands in their cells is
        // ignored.
        if (name.isEmpty())
            continue;
        if (column.count(name))
            problems
                << QStringLiteral("Line %1: the column \"%2\" appears twice").arg(rows[0].line).arg(name);
        column[name] = i;
    }
    const QStringList known = {
        QStringLiteral("tag"),     QStringLiteral("description"), QStringLiteral("slot"),
        QStringLiteral("channel"), QStringLiteral("direction"),   QStringLiteral("low"),
        QStringLiteral("high"),    QStringLiteral("unit"),        QStringLiteral("normal")};
    for (const QString& required : {QStringLiteral("tag"), QStringLiteral("description"),
                                    QStringLiteral("slot"), QStringLiteral("channel")})
        if (!column.count(required))
            problems << QStringLiteral("Line %1: no column \"%2\"").arg(rows[0].line).arg(required);
    for (const auto& [name, index] : column)
        if (!known.contains(name))
            problems << QStringLiteral("Line %1: unknown column \"%2\" (known: %3)")
                            .arg(rows[0].line)
                            .arg(name, known.join(QStringLiteral(", ")));
    // Stops before the rows are read: without a slot column, for example, every row would add a
    // problem of its own.
    if (!problems.isEmpty())
        throw IoListRefusal(problems);

    IoList list;
    // These two maps remember the line where a tag or point first appeared, so that a duplicate
    // can be reported with both lines.
    std::map<QString, int> tagLine;
    std::map<std::tuple<int, int, bool>, int> pointLine;
    // Lets a slot missing from the station be told apart from a slot that is there but lacks the
    // channel.
    QSet<int> slotsInStation;
    for (const iocheck::IoPoint& p : points.points)
        slotsInStation.insert(p.slot);
    for (size_t r = 1; r < rows.size(); ++r) {
        const Record& row = rows[r];
        // A column the file does not have and a row that ends early both read as an empty cell,
        // which is how optional columns can be left out.
        const auto cell = [&](const QString& name) {
            const auto it = column.find(name);
            return it == column.end() || it->second >= row.fields.size() ? QString()
                                                                         : row.fields[it->second].trimmed();
        };
        QStringList rowProblems;
        IoListEntry e;
        e.line = row.line;
        e.tag = cell(QStringLiteral("tag"));
        e.description = cell(QStringLiteral("description"));
        e.unit = cell(QStringLiteral("unit"));
        if (e.tag.isEmpty())
            rowProblems << QStringLiteral("no tag");
        // A failed conversion yields 0, so the numbers may be used only where these two are true.
        bool slotOk = false, channelOk = false;
        e.slot = cell(QStringLiteral("slot")).toInt(&slotOk);
        e.channel = cell(QStringLiteral("channel")).toInt(&channelOk);
        if (!slotOk)
            rowProblems << QStringLiteral("slot \"%1\" is not a number").arg(cell(QStringLiteral("slot")));
        if (!channelOk)
            rowProblems
                << QStringLiteral("channel \"%1\" is not a number").arg(cell(QStringLiteral("channel")));
        const QString direction = cell(QStringLiteral("direction")).toLower();
        // Three cases: input, output, or not stated. Left unset, the station decides below,
        // provided the channel has just one direction.
        std::optional<bool> wantOutput;
        if (direction == QLatin1String("input") || direction == QLatin1String("in"))
            wantOutput = false;
        else if (direction == QLatin1String("output") || direction == QLatin1String("out"))
            wantOutput = true;
        else if (!direction.isEmpty())
            rowProblems << QStringLiteral("direction \"%1\" is not input or output").arg(direction);
        bool lowOk = true, highOk = true;
        e.low = number(cell(QStringLiteral("low")), lowOk);
        e.high = number(cell(QStringLiteral("high")), highOk);
        if (!lowOk)
            rowProblems << QStringLiteral("low \"%1\" is not a number").arg(cell(QStringLiteral("low")));
        if (!highOk)
            rowProblems << QStringLiteral("high \"%1\" is not a number").arg(cell(QStringLiteral("high")));
        // Checked only when both cells could be read. An unreadable low also has no value and
        // would otherwise be reported a second time as a missing limit.
        if (lowOk && highOk && e.low.has_value() != e.high.has_value())
            rowProblems << QStringLiteral("low and high go together");
        // Equal limits are accepted; 10 to 5 is refused.
        if (e.hasRange() && *e.low > *e.high)
            rowProblems << QStringLiteral("low %1 is above high %2").arg(*e.low).arg(*e.high);
        const QString normal = cell(QStringLiteral("normal")).toLower();
        if (normal == QLatin1String("open"))
            e.normal = NormalState::open;
        else if (normal == QLatin1String("closed"))
            e.normal = NormalState::closed;
        else if (!normal.isEmpty())
            rowProblems << QStringLiteral("normal \"%1\" is not open or closed").arg(normal);

        if (slotOk && channelOk) {
            const iocheck::IoPoint* in = points.find(e.slot, e.channel, false);
            const iocheck::IoPoint* out = points.find(e.slot, e.channel, true);
            // A stated direction removes the other candidate. If slot 3 channel 1 is both an input
            // and an output, "output" leaves only the output; without a direction the row is
            // refused as ambiguous.
            if (wantOutput) {
                in = *wantOutput ? nullptr : in;
                out = *wantOutput ? out : nullptr;
            }
            const iocheck::IoPoint* p = nullptr;
            if (!slotsInStation.contains(e.slot))
                rowProblems << QStringLiteral("slot %1 is not in the station").arg(e.slot);
            else if (!in && !out)
                rowProblems << (wantOutput
                                    ? QStringLiteral("slot %1 has no %2 channel %3")
                                          .arg(e.slot)
                                          .arg(dirName(*wantOutput))
                                          .arg(e.channel)
                                    : QStringLiteral("slot %1 has no channel %2").arg(e.slot).arg(e.channel));
            else if (in && out)
                rowProblems << QStringLiteral("slot %1 channel %2 is an input and an output: say which in a "
                                              "\"direction\" column (input or output)")
                                   .arg(e.slot)
                                   .arg(e.channel);
            else
                p = in ? in : out;
            if (p) {
                // The direction comes from the station's point, so it is right even when the file
                // has no direction column.
                e.output = p->isOutput();
                if (e.normal != NormalState::none && p->type != iocheck::IoPointType::discreteInput)
                    rowProblems << QStringLiteral(
                                       "normal is for discrete inputs; slot %1 channel %2 is not one")
                                       .arg(e.slot)
                                       .arg(e.channel);
                // With the direction in the key, the input and the output of one channel may each
                // have a tag, but neither may have two.
                const auto key = std::make_tuple(e.slot, e.channel, e.output);
                if (const auto it = pointLine.find(key); it != pointLine.end())
                    rowProblems << QStringLiteral("slot %1 %2 channel %3 is already tagged on line %4")
                                       .arg(e.slot)
                                       .arg(dirName(e.output))
                                       .arg(e.channel)
                                       .arg(it->second);
                else
                    pointLine[key] = e.line;
            }
        }
        // Runs even when the slot or channel was wrong, so a repeated tag is reported in the same
        // pass. The map keeps the first line, and later duplicates all refer to it.
        if (!e.tag.isEmpty()) {
            if (const auto it = tagLine.find(e.tag); it != tagLine.end())
                rowProblems
                    << QStringLiteral("tag \"%1\" is already used on line %2").arg(e.tag).arg(it->second);
            else
                tagLine[e.tag] = e.line;
        }
        for (const QString& p : rowProblems)
            problems << QStringLiteral("Line %1: %2").arg(row.line).arg(p);
        // Faulty rows are added too; that has no effect, because any problem makes the function
        // throw before the list is returned.
        list.entries.push_back(e);
    }
    if (!problems.isEmpty())
        throw IoListRefusal(problems);
    if (list.entries.empty())
        throw IoListRefusal({QStringLiteral("The file names no points (only the header row)")});
    return list;
}

IoList readIoListFile(const QString& path, const iocheck::IoPointList& points) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // readAll() returns what it got even when reading broke off, so the error has to be checked
    // before parsing, or a cut-off file could pass as a shorter list.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return parseIoList(bytes, points);
}

// The direction is written for every entry, so channels that are both input and output stay
// unambiguous when the list is imported again.
QString ioListCsv(const IoList& list) {
    std::vector<CsvRow> rows;
    rows.push_back({QStringLiteral("tag"), QStringLiteral("description"), QStringLiteral("slot"),
                    QStringLiteral("channel"), QStringLiteral("direction"), QStringLiteral("low"),
                    QStringLiteral("high"), QStringLiteral("unit"), QStringLiteral("normal")});
    for (const IoListEntry& e : list.entries)
        rows.push_back({e.tag, e.description, QString::number(e.slot), QString::number(e.channel),
                        dirName(e.output), e.low ? QString::number(*e.low) : QString(),
                        e.high ? QString::number(*e.high) : QString(), e.unit, normalName(e.normal)});
    return toCsv(rows);
}

// Adds two cells to every row that is not empty, blank ones where no tag is found, so the columns
// stay aligned with the header. Apart from the header, such a row needs at least nine cells, as
// indexes up to 8 are read.
std::vector<CsvRow> registerMapRowsWithTags(const Tarvek& coupler, const IoList& list) {
    std::vector<CsvRow> rows = registerMapRows(coupler);
    for (CsvRow& row : rows) {
        if (row.isEmpty())
            continue;
        if (row == registerMapHeader()) {
            row << QStringLiteral("TAG") << QStringLiteral("DESCRIPTION");
            continue;
        }
        // Slot rows: SLOT ORDER, MODULE NAME, CHANNEL, REGISTER, ...; status bits are not points.
        const int slot = row[0].toInt();
        const QString reg = row[3];
        const bool status = row[8] != QLatin1String("N/A");
        // Coils and holding registers are outputs; any other register kind is looked up as an
        // input.
        const bool output = reg == QLatin1String("coil") || reg == QLatin1String("holding");
        // A first cell that is not a number converts to 0, so rows that belong to no slot skip the
        // search and get blank cells.
        const IoListEntry* e = slot > 0 && !status ? list.find(slot, row[2].toInt(), output) : nullptr;
        row << (e ? e->tag : QString()) << (e ? e->description : QString());
    }
    return rows;
}

} // namespace tarvek::checkout
