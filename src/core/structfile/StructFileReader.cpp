// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a structure file. The reader is lenient: a file that ends early keeps what was read,
// and nothing it declares (row and column counts, page counts) is allocated before the lines
// that fill it have actually been read.
#include "core/app/Configuration.h"
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/structfile/LineReader.h"
#include "core/structfile/StoredText.h"
#include "core/structfile/StructChecksum.h"
#include "core/structfile/StructFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

using structfile::StoredCR;

// A stored value as text.
void storedToText(std::string& s) {
    // Converts in place: the source and destination are the same buffer, and the size is left as
    // it is.
    structfile::storedToText(s.data(), s.data(), s.size());
}

// A stored value as text into `cell`, reusing its memory unless that is far larger than needed.
void assignStored(std::string& cell, std::string_view stored) {
    // For a 10-byte stored value the limit is 52, so a cell with capacity 100 (left over from a
    // long text in the replaced table) is released and allocated again at the smaller size.
    // Otherwise resize reuses the cell's existing memory.
    if (cell.capacity() > 2 * stored.size() + 32)
        std::string().swap(cell);
    cell.resize(stored.size());
    structfile::storedToText(cell.data(), stored.data(), stored.size());
}

// Always copies, even when no StoredCR is present; withStored avoids that copy in the common case.
std::string fromStored(std::string_view s) {
    std::string out(s);
    storedToText(out);
    return out;
}

// Stores a stored value through `set`, copying only when a 0x02 must become CR.
template <typename Set>
void withStored(std::string_view s, Set&& set) {
    // Most values hold no StoredCR, so the setter gets a view of the file's own bytes. Only values
    // with a stored CR are decoded into a temporary that lives for the call.
    if (s.find(StoredCR) == std::string_view::npos)
        set(s);
    else
        set(std::string_view(fromStored(s)));
}

// Reads one structure file in a single run(): heading, comment block, node tree, results table and
// protocol pages, in that order. Each step stops the chain when a line is missing. It writes into
// the StructureParts it was given and records what it could not read in result_. One Reader serves
// one read.
class Reader {
public:
    Reader(std::string_view bytes, const StructureParts& parts, const StructureEnvironment& env,
           std::string_view displayName)
        : lines_(bytes), parts_(parts), env_(env), displayName_(displayName) {}

    StructureReadResult run();

private:
    // The end of the data: every step below returns false when a line is missing.
    bool next(std::string_view& line) {
        auto l = lines_.next();
        if (!l)
            return false;
        line = *l;
        return true;
    }
    bool nextText(std::string& out) {
        std::string_view l;
        if (!next(l))
            return false;
        out.assign(l);
        return true;
    }
    // Without a text source every key yields the same empty string; the static keeps the returned
    // reference valid after the call.
    const std::string& text(std::string_view key) const {
        static const std::string empty;
        return env_.texts ? env_.texts->text(key) : empty;
    }
    void progress(int percent);
    // A line outside the layout: it is not taken, which counts unless it is empty.
    void passOver(std::string_view line) {
        // Blank padding lines are part of the layout, so only non-empty lines raise skippedLines.
        if (!line.empty())
            ++result_.skippedLines;
    }
    // The next line of a skip: false at the end of the data or at "*** KONEC".
    bool nextInSkip(std::string_view& line) {
        if (!next(line))
            return false;
        // The end marker tells finish() that the file ended properly and that any lines after it
        // still need counting.
        if (line == structfile::Konec) {
            sawKonec_ = true;
            return false;
        }
        return true;
    }

    bool readHeading(int version);
    bool readComments();
    bool readNodes(bool& reachedTable);
    bool readTable();
    void readProtocol();
    bool readFormPage(TFormPage& page, bool hasBlockName);
    bool readFloorPlanPicture(TTlorisPage& page);
    bool readMeasurementTable(TMeasurementPage& page, int n);
    // One node line: name, kind, id and measures, placed by the kind's level.
    void readNode(std::string_view line);
    void finish();

    LineReader lines_;
    const StructureParts& parts_;
    const StructureEnvironment& env_;
    std::string_view displayName_;
    StructureReadResult result_;
    int lastPercent_ = -1;
    // Built from parts_, which is declared earlier, so the reference is already bound when the
    // placer is constructed; this depends on the order of the member declarations.
    TreePlacer placer_{parts_.tree, Configuration::NamingMode};
    // Pictures decoded during this read, by file name: many pages may name the same file.
    std::map<std::string, std::shared_ptr<const DecodedPicture>> pictures_;
    // Empty when the checksum line is not a strict integer, and then finish() can never trust the
    // results.
    std::optional<int32_t> storedChecksum_;
    // declaredRows_ is the count the file claims; rowsComplete_ counts the rows whose every cell
    // was read.
    int declaredRows_ = 0;
    int rowsComplete_ = 0;
    // The rows of the table being replaced, whose strings the rows read take over.
    std::vector<std::vector<std::string>> spareRows_;
    bool sawKonec_ = false;
    // Set when a table count cannot be parsed or exceeds MaxRows or MaxColumns.
    bool tableOverLimits_ = false;
};

void Reader::progress(int percent) {
    // Consecutive rows of a large table often map to the same percent, so repeats skip the UI
    // call.
    if (!env_.ui || percent == lastPercent_)
        return;
    lastPercent_ = percent;
    env_.ui->progressPosition(percent);
}

StructureReadResult Reader::run() {
    result_.opened = true;
    // Anything else than a structure file (junk, a later version) replaces nothing: the
    // document in memory must not turn into an empty one that a Save would write over it.
    std::string_view line;
    // Only the first line decides the version: any other first line, or no line at all, leaves
    // version 0.
    if (next(line)) {
        if (line == structfile::HeaderV11)
            result_.version = 11;
        else if (line == structfile::HeaderV10)
            result_.version = 10;
    }
    // Returning here leaves the tree, table and protocol exactly as they were before the read.
    if (result_.version == 0)
        return result_;

    if (env_.ui) {
        env_.ui->progressShow("");
        env_.ui->progressLabels(text("Wait_25"), displayName_);
        env_.ui->progressCancelVisible(false);
    }
    progress(0);
    // From here on, the old tree and table are gone, even if the family turns out to be
    // unsupported.
    parts_.tree.clear();
    // The old table's row strings are kept aside so readTable can reuse their memory instead of
    // freeing and allocating it again.
    spareRows_ = parts_.table.clearKeepingCells();

    if (!next(line)) {
        finish();
        return result_;
    }
    result_.family = text::digitsToInt(line);
    if (!result_.productFamily()) {
        finish();
        return result_;
    }

    // The document is replaced as a whole: the pages of the previous structure must not
    // survive into this one even when the file ends before its protocol section.
    parts_.protocol.clearProtocol(env_.settings);

    bool reachedTable = false;
    // Short-circuit order: each section is read only when every earlier one returned true, and
    // readTable runs only after the nodes ended at the TableData marker.
    const bool tableWhole = readHeading(result_.version) && readComments() &&
                            readNodes(reachedTable) && reachedTable && readTable();
    // Frees the spare rows the new table did not take.
    spareRows_ = {}; // what the new table did not take
    // Protocol pages are read only after a complete table, so a truncated or over-limit table
    // leaves the protocol cleared.
    if (tableWhole)
        readProtocol();
    finish();
    return result_;
}

bool Reader::readHeading(int version) {
    auto& h = parts_.heading;
    // Reset first, so texts the file ends before keep their defaults.
    h = PrintoutHeading{};
    std::string value;
    // Version 11 stores every heading text in enum order. Version 10 stores only the listed
    // subset, and the texts it lacks stay at their defaults.
    if (version == 11) {
        for (int i = 0; i < PrintoutHeading::TextCount; ++i) {
            if (!nextText(value))
                return false;
            h.setText(static_cast<PrintoutHeading::Text>(i), value);
        }
    } else {
        for (auto t : PrintoutHeading::Version10Texts) {
            if (!nextText(value))
                return false;
            h.setText(t, value);
        }
    }
    std::string_view line;
    if (!next(line))
        return false;
    h.setLogoMode(text::digitsToInt(line));
    return true;
}

bool Reader::readComments() {
    auto& c = parts_.comments;
    c.clearLines();
    c.setSwitches(PrintoutComments::DefaultSwitches);
    // Either marker may appear at any point and ends the first block there. Comments2 opens the
    // second copy of the comments, while StructureData goes straight to the nodes.
    auto isMarker = [](std::string_view l) {
        return l == structfile::StructureData || l == structfile::Comments2;
    };
    std::string_view line;
    bool atMarker = false;
    // The first copy holds up to 20 comment lines.
    for (int n = 1; n <= 20 && !atMarker; ++n) {
        if (!next(line))
            return false;
        atMarker = isMarker(line);
        if (!atMarker)
            c.setLine(n, std::string(line));
    }
    if (!atMarker) {
        if (!next(line)) // the empty line before the autotest lines
            return false;
        atMarker = isMarker(line);
        if (!atMarker)
            passOver(line);
        // Then come up to 5 autotest lines.
        for (int n = 1; n <= 5 && !atMarker; ++n) {
            if (!next(line))
                return false;
            atMarker = isMarker(line);
            if (!atMarker)
                c.setAutotestLine(n, std::string(line));
        }
    }
    if (!atMarker) {
        if (!next(line)) // the empty line before the switches
            return false;
        atMarker = isMarker(line);
        if (!atMarker) {
            passOver(line);
            if (!next(line))
                return false;
            atMarker = isMarker(line);
            // A switches line of two characters or fewer leaves DefaultSwitches in place and is
            // counted as skipped if it is not empty.
            if (!atMarker && line.size() > 2)
                c.setSwitches(std::string(line));
            else if (!atMarker)
                passOver(line);
        }
    }
    // Padding up to the marker. nextInSkip makes an end marker found here end the read.
    while (!atMarker) {
        if (!nextInSkip(line))
            return false;
        atMarker = isMarker(line);
        if (!atMarker)
            passOver(line);
    }
    if (line == structfile::Comments2) {
        for (int n = 1; n <= PrintoutComments::LineCount; ++n) {
            if (!next(line))
                return false;
            if (line == structfile::StructureData)
                break;
            c.setLine(n, std::string(line));
        }
        // Any lines after the second copy, up to StructureData, are passed over.
        while (line != structfile::StructureData) {
            if (!nextInSkip(line))
                return false;
            if (line != structfile::StructureData)
                passOver(line);
        }
    }
    return true;
}

void Reader::readNode(std::string_view stored) {
    // Decoded before splitting, so a stored CR inside a name becomes a real CR.
    const std::string line = fromStored(stored);
    std::string_view rest = line;
    std::string_view fields[4];
    // Splits into name, kind number, id and measures. For example, "Pump\t3\t17\tm3" gives kind 3,
    // id 17 and measures "m3". A line without a tab has only a name, and the other fields are
    // empty. Text after a fourth tab is dropped.
    for (int i = 0; i < 4; ++i) {
        const auto tab = rest.find('\t');
        fields[i] = rest.substr(0, tab);
        if (tab == std::string_view::npos) {
            rest = {};
            break;
        }
        rest.remove_prefix(tab + 1);
    }
    const int32_t kindNumber = text::digitsToInt(fields[1]);
    // Kind numbers outside 0..255 become kind 0.
    const uint8_t kind =
        kindNumber >= 0 && kindNumber <= 255 ? static_cast<uint8_t>(kindNumber) : 0;
    auto& tree = parts_.tree;
    // Where a node goes depends on its kind and on the nodes placed before it, so nodes must be
    // placed in file order.
    const NodeHandle h = placer_.place(kind);
    tree.setText(h, fields[0]);
    tree.setInfo(h, TMyElementInfo{kind, std::string(fields[3]), text::digitsToInt(fields[2])});
}

bool Reader::readNodes(bool& reachedTable) {
    std::string_view line;
    if (!next(line)) // the stored checksum
        return false;
    storedChecksum_ = text::strictInt(line);

    // Counts the lines ahead up to TableData, at least 1 so progress never divides by zero. For
    // example, with 200 counted lines, 50 lines read gives 25 percent.
    const size_t counted = std::max<size_t>(1, lines_.countLinesUntil(structfile::TableData));
    size_t read = 0;
    while (next(line)) {
        if (line == structfile::TableData) {
            reachedTable = true;
            return true;
        }
        ++read;
        // Empty lines advance progress but add no node.
        if (!line.empty())
            readNode(line);
        progress(static_cast<int>(std::min<size_t>(100, 100 * read / counted)));
    }
    // The data ended without TableData, so neither the table nor the protocol is read.
    return false;
}

bool Reader::readTable() {
    std::string_view line;
    if (!next(line))
        return false;
    // Digits to integer, except that digits too long for 32 bits count as over every limit
    // rather than as 0.
    const auto declaredRows = text::digits(line);
    if (!next(line))
        return false;
    const auto declaredCols = text::digits(line);
    // Covers both cases: a count that is missing or unparseable, and a count over the limit.
    // Neither table nor protocol is read, and finish() reports TableOverLimits instead of
    // EndedEarly.
    if (!declaredRows || !declaredCols || *declaredRows > structfile::MaxRows ||
        *declaredCols > structfile::MaxColumns) {
        tableOverLimits_ = true;
        return false;
    }
    const int rows = *declaredRows;
    const int cols = *declaredCols;
    // From here the counts are accepted: finish() reports them and checks the checksum.
    result_.tableRead = true;
    declaredRows_ = rows;

    auto& table = parts_.table;
    // Sets the table to the declared column count with a single row 0; every later row is appended
    // as it arrives.
    table.ensureSize(cols, 1);
    // Each row's cells are decoded into their own strings and handed to the table whole: the
    // strings of a row of the replaced table when one is left, else new ones. A row exists
    // once its first cell arrived: a file that claims many rows and ends early costs only what
    // it holds.
    const int denominator = rows > 1 ? rows - 1 : 1;
    const size_t width = static_cast<size_t>(table.colCount());
    // Cells from `filled` up to width are cleared, so a reused spare row keeps none of its old
    // text. Row 0 overwrites the row that ensureSize made. Later rows are appended only when at
    // least one of their cells arrived.
    auto store = [&](int r, std::vector<std::string>&& cells, int filled) {
        for (size_t c = static_cast<size_t>(filled); c < width; ++c)
            cells[c].clear();
        if (r == 0)
            table.setRow(0, cells);
        else if (filled > 0)
            table.appendRow(std::move(cells));
    };
    // With zero columns no rows are read, yet the table still counts as whole.
    for (int r = 0; r < rows && cols > 0; ++r) {
        std::vector<std::string> cells;
        // Takes spare rows from the back, which is a cheap pop.
        if (!spareRows_.empty()) {
            cells = std::move(spareRows_.back());
            spareRows_.pop_back();
        }
        cells.resize(width);
        for (int c = 0; c < cols; ++c) {
            // The file ends in the middle of a row: the cells read so far are stored, and the rest
            // are left empty.
            if (!next(line)) {
                store(r, std::move(cells), c);
                return false;
            }
            assignStored(cells[static_cast<size_t>(c)], line);
        }
        store(r, std::move(cells), cols);
        // Only whole rows are counted, so a row cut short is not included.
        rowsComplete_ = r + 1;
        // With 5 rows the denominator is 4, so r = 0..4 gives 0, 25, 50, 75 and 100. A single row
        // divides by 1.
        progress(static_cast<int>(100LL * r / denominator));
    }
    return true;
}

bool Reader::readFormPage(TFormPage& page, bool hasBlockName) {
    // The line order is object name, block name if the page has one, each edit, and a checks line
    // only when the page has checks.
    if (!nextText(page.objectName))
        return false;
    if (hasBlockName && !nextText(page.blockName))
        return false;
    std::string value;
    for (int n = 1; n <= page.editCount(); ++n) {
        if (!nextText(value))
            return false;
        page.setEdit(n, value);
    }
    if (page.checkCount() > 0) {
        std::string_view line;
        if (!next(line))
            return false;
        page.setChecksLine(line);
    }
    return true;
}

bool Reader::readFloorPlanPicture(TTlorisPage& page) {
    if (!nextText(page.pictureFile))
        return false;
    // An empty file name means the page has no picture, and page.picture is left as it was.
    if (page.pictureFile.empty())
        return true;
    // Failures are cached as well: a null entry when there is no decoder or the file cannot be
    // read. A file named by many pages is therefore read and decoded at most once per read.
    auto cached = pictures_.find(page.pictureFile);
    if (cached == pictures_.end()) {
        std::shared_ptr<const DecodedPicture> picture;
        if (auto* decoder = parts_.protocol.pictureDecoder()) {
            if (auto bytes = readPictureFile(page.pictureFile))
                picture = decoder->decode(*bytes);
        }
        cached = pictures_.emplace(page.pictureFile, std::move(picture)).first;
    }
    page.picture = cached->second;
    return true;
}

bool Reader::readMeasurementTable(TMeasurementPage& page, int n) {
    // Through the page's setters, so that tables holding only their header rows stay shared.
    std::string_view line;
    if (!next(line))
        return false;
    page.setObjectName(n, line);
    if (!next(line))
        return false;
    page.setBlockName(n, line);
    if (!next(line))
        return false;
    // Counts are parsed leniently; zero or negative rows or columns mean no cells are read for
    // this table.
    const int32_t rows = text::digitsToInt(line);
    if (!next(line))
        return false;
    const int32_t cols = text::digitsToInt(line);
    for (int k = 1; k <= 2; ++k) {
        if (!next(line))
            return false;
        page.setSubText(n, k, line);
    }
    // Cells follow row by row, each row's columns in order.
    for (int32_t r = 0; r < rows && cols > 0; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            if (!next(line))
                return false;
            withStored(line, [&](std::string_view v) { page.setTableCell(n, c, r, v); });
        }
    }
    return true;
}

void Reader::readProtocol() {
    auto& protocol = parts_.protocol;
    std::string_view line;
    // Each pass reads one page, starting at its ProtocolData marker.
    for (;;) {
        for (;;) {
            // Lines before the marker are passed over. The end of data or the end marker ends the
            // protocol.
            if (!nextInSkip(line))
                return;
            if (line == structfile::ProtocolData)
                break;
            passOver(line);
        }

        std::optional<int32_t> numbers[2];
        // Kind first, then index; both must be strict integers.
        for (auto& number : numbers) {
            if (!next(line))
                return;
            number = text::strictInt(line);
            // A bad number stops the protocol, while pages already read stay.
            if (!number) {
                result_.protocolError = true;
                if (env_.ui)
                    env_.ui->messageDlg("'" + std::string(line) + "' is not a valid integer value",
                                        DialogType::Error, {DialogButton::Ok});
                return;
            }
        }
        // An unknown kind has no layout: its page is skipped up to the next page.
        if (!protocol.addPage(*numbers[0])) {
            // The page's body lines are then passed over by the next pass's skip loop, each
            // counted unless empty.
            result_.skippedLines += 3; // the marker, kind and index lines
            continue;
        }
        // addPage has just appended this page, so the last directory entry gives its kind and
        // index.
        const TPages& entry = protocol.directory().back();
        bool complete = true;
        switch (entry.kind) {
        case PageKind::Object:
            complete = readFormPage(*protocol.objectPage(entry.index), false);
            break;
        case PageKind::Block:
            complete = readFormPage(*protocol.blockPage(entry.index), true);
            break;
        case PageKind::LightningRod:
            complete = readFormPage(*protocol.lightningRodPage(entry.index), true);
            break;
        case PageKind::FloorPlan: {
            auto& page = *protocol.floorPlanPage(entry.index);
            complete = readFormPage(page, true) && readFloorPlanPicture(page);
            break;
        }
        case PageKind::BlockMeasurement:
        case PageKind::LightningRodMeasurement: {
            auto& page = *protocol.measurementPage(entry);
            complete = readMeasurementTable(page, 0) && readMeasurementTable(page, 1);
            break;
        }
        }
        // A page cut short ends the protocol; its partly filled fields remain.
        if (!complete)
            return;
    }
}

void Reader::finish() {
    // The checksum is checked only when a table with at least one row was read. It is computed
    // from the family and the cell at column 1, row 0.
    if (result_.tableRead && declaredRows_ > 0) {
        const int32_t computed = structureChecksum(result_.family, parts_.table.cell(1, 0));
        // A checksum line that was not a strict integer never matches.
        result_.trusted = storedChecksum_ && *storedChecksum_ == computed;
    }
    // Untrusted results are blanked cell by cell while the table keeps its size. This also happens
    // when no table was read.
    if (!result_.trusted) {
        auto& table = parts_.table;
        for (int r = 0; r < table.rowCount(); ++r) {
            for (int c = 0; c < table.colCount(); ++c) {
                if (!table.cell(c, r).empty())
                    table.setCell(c, r, "");
            }
        }
    }
    if (result_.tableRead) {
        result_.declaredRows = declaredRows_;
        result_.rowsRead = rowsComplete_;
    }
    if (result_.productFamily()) {
        auto& unread = result_.unread;
        // EndedEarly is reported only when neither the table limits nor a damaged page explains
        // why reading stopped.
        if (!sawKonec_ && !tableOverLimits_ && !result_.protocolError)
            unread.push_back(Unread::EndedEarly);
        if (tableOverLimits_)
            unread.push_back(Unread::TableOverLimits);
        if (!result_.trusted)
            unread.push_back(Unread::ResultsEmptied);
        if (result_.protocolError)
            unread.push_back(Unread::DamagedPage);
        // Lines after the end marker are counted as skipped before the SkippedLines check below.
        if (sawKonec_) {
            while (auto rest = lines_.next())
                passOver(*rest);
        }
        if (result_.skippedLines > 0)
            unread.push_back(Unread::SkippedLines);
    }
    // Selects the first node; this runs however far the read got.
    parts_.tree.setSelected(parts_.tree.firstNode());
    if (env_.ui) {
        env_.ui->progressHide();
        env_.ui->progressCancelVisible(true);
    }
}

} // namespace

// An empty result means the file can be shown. The version is checked first because family is
// never set when the header is unknown.
std::string readRefusal(const StructureReadResult& result, std::string_view name) {
    if (result.version == 0)
        return std::string(name) + " is not a structure file";
    if (!result.productFamily())
        return std::string(name) + " holds results of data family " +
               std::to_string(result.family) + ", which this program does not read";
    return {};
}

std::vector<std::string> describeUnread(const StructureReadResult& result) {
    std::vector<std::string> out;
    for (const Unread unread : result.unread) {
        switch (unread) {
        case Unread::EndedEarly: {
            std::string text =
                "the file ends before its end marker: whatever should follow is missing";
            // Row 0 is not counted as a result, so both counts drop by one. For example,
            // declaredRows 101 and rowsRead 41 give "40 of 100 results"; max keeps a read of no
            // rows from showing -1.
            if (result.rowsRead < result.declaredRows)
                text += " (" + std::to_string(std::max(result.rowsRead - 1, 0)) + " of " +
                        std::to_string(result.declaredRows - 1) + " results were read)";
            out.push_back(std::move(text));
            break;
        }
        case Unread::TableOverLimits:
            out.push_back("the results table declares more than " +
                          std::to_string(structfile::MaxRows) + " rows or " +
                          std::to_string(structfile::MaxColumns) +
                          " columns: the results and the protocol pages are not read");
            break;
        case Unread::ResultsEmptied:
            out.push_back("the results do not match the instrument's checksum: every results "
                          "cell is emptied");
            break;
        case Unread::DamagedPage:
            out.push_back("a protocol page's kind or number is not a number: that page and the "
                          "later ones are not read");
            break;
        case Unread::SkippedLines:
            out.push_back(std::to_string(result.skippedLines) +
                          " non-empty line(s) outside the file's layout are passed over");
            break;
        }
    }
    return out;
}

std::optional<std::string> readPictureFile(const std::string& path) {
    // The size is capped at MaxPictureBytes, and any failure gives nullopt.
    auto read = readRegularFile(path, structfile::MaxPictureBytes);
    if (!read.ok)
        return std::nullopt;
    return std::move(read.bytes);
}

StructureReadResult readStructure(std::string_view bytes, const StructureParts& parts,
                                  const StructureEnvironment& env, std::string_view displayName) {
    // A fresh Reader for each call, so no read state carries over between reads.
    return Reader(bytes, parts, env, displayName).run();
}

StructureReadResult readStructureFile(const std::string& path, const StructureParts& parts,
                                      const StructureEnvironment& env) {
    // The whole file is read into memory before parsing.
    const auto read = readRegularFile(path);
    // On failure the parts are not touched, and readError carries the message.
    if (!read.ok) {
        if (env.ui) {
            env.ui->messageDlg(env.texts ? env.texts->text("FileNotExist_40") : std::string(),
                               DialogType::Error, {DialogButton::Ok});
        }
        StructureReadResult failed;
        failed.readError = read.message;
        return failed;
    }
    return readStructure(read.bytes, parts, env, path);
}

} // namespace zarn
