// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a structure file. A save goes through OutputFile, which replaces the old file in a
// single step, so a failure can never leave a half-written file behind; the bytes reach it in
// pieces of a fixed size as they are made, so that a large table is never held twice. While
// one piece is being written, on a thread of its own, the next is made: the file's bytes and
// the order of its writes are the same as from one thread.
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/structfile/StoredText.h"
#include "core/structfile/StructChecksum.h"
#include "core/structfile/StructFile.h"

#include <algorithm>
#include <future>
#include <span>
#include <system_error>

namespace zarn {

namespace {

// What a save hands to its file at a time.
constexpr size_t PieceBytes = 1 << 20;

class Writer {
public:
    // Without a file, run() returns the whole file's bytes; with one, it writes them there.
    Writer(const StructureParts& parts, const StructureEnvironment& env, OutputFile* file = nullptr)
        : parts_(parts), env_(env), file_(file) {}

    std::string run(int32_t family, std::string_view displayName);

private:
    // Hands what was made to the file once a piece is full (at the end: all of it, and then the
    // file has every byte). Only one piece is written at a time, after the one before it.
    void spill(bool all = false) {
        if (!file_ || (!all && out_.size() < PieceBytes))
            return;
        if (pending_.valid())
            pending_.get();
        std::swap(out_, writing_);
        out_.clear();
        if (!all) {
            try {
                pending_ = std::async(std::launch::async, [this] { file_->write(writing_); });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the piece is written here instead.
            }
        }
        file_->write(writing_);
    }
    void line(std::string_view s) {
        out_ += s;
        out_ += "\r\n";
    }
    // A one-line value: a line feed in it would split the file's lines, so it becomes a space.
    void single(std::string_view s) {
        const size_t start = out_.size();
        out_ += s;
        for (size_t i = start; i < out_.size(); ++i) {
            if (out_[i] == '\n')
                out_[i] = ' ';
        }
        out_ += "\r\n";
    }
    // A value that may hold several lines: CR is stored as 0x02; line feeds are not part of a
    // cell's text (drawing ignores them) and would break the file, so they are dropped.
    void multi(std::string_view s) {
        const size_t start = out_.size();
        out_.resize(start + s.size() + 2);
        out_.resize(static_cast<size_t>(stored(out_.data() + start, s) - out_.data()));
    }
    // The cells of a results row, each as multi() writes it; the room for them is made once.
    void multiRow(std::span<const std::string> cells) {
        size_t room = 0;
        for (const auto& cell : cells)
            room += cell.size() + 2;
        const size_t start = out_.size();
        out_.resize(start + room);
        char* end = out_.data() + start;
        for (const auto& cell : cells)
            end = stored(end, cell);
        out_.resize(static_cast<size_t>(end - out_.data()));
    }
    // Writes `s` as multi() stores it at `to`, with its line end; gives the end.
    static char* stored(char* to, std::string_view s) {
        char* end = to + s.size();
        // Most cells of a results row are empty: they are their line end alone.
        if (!s.empty() && structfile::textToStored(to, s.data(), s.size()))
            end = std::remove(to, end, '\n');
        *end++ = '\r';
        *end++ = '\n';
        return end;
    }
    void number(int64_t v) { line(text::toText(v)); }
    void emptyLines(int n) {
        for (int i = 0; i < n; ++i)
            out_ += "\r\n";
    }
    void progress(int percent) {
        if (!env_.ui || percent == lastPercent_)
            return;
        lastPercent_ = percent;
        env_.ui->progressPosition(percent);
    }
    const std::string& text(std::string_view key) const {
        static const std::string empty;
        return env_.texts ? env_.texts->text(key) : empty;
    }
    void writeFormPage(const TFormPage& page, bool hasBlockName);
    void writeTable(const TStringGridAll2& table);
    void writePage(const TPages& entry);

    const StructureParts& parts_;
    const StructureEnvironment& env_;
    OutputFile* file_;
    std::string out_;
    std::string writing_;       // the piece being written
    std::future<void> pending_; // its write; waited for before the next, and on destruction
    int lastPercent_ = -1;
};

std::string Writer::run(int32_t family, std::string_view displayName) {
    const auto& table = parts_.table;
    if (file_) {
        out_.reserve(PieceBytes + 65536);
        writing_.reserve(PieceBytes + 65536);
    } else {
        // Roughly the size of the file, so that building it does not reallocate often.
        size_t estimate = 16384;
        for (int r = 0; r < table.rowCount(); ++r) {
            for (const auto& cell : table.row(r))
                estimate += cell.size() + 2;
        }
        estimate += parts_.tree.nodeCount() * 48;
        out_.reserve(estimate);
    }

    line(structfile::HeaderV11);
    number(family);
    const auto& heading = parts_.heading;
    for (int i = 0; i < PrintoutHeading::TextCount; ++i)
        single(heading.text(static_cast<PrintoutHeading::Text>(i)));
    number(heading.logoMode());
    using structfile::CommentField;
    using structfile::storableCommentText;
    const auto& comments = parts_.comments;
    // The reader takes comment lines 1..20 from the second copy; in the first, a line that would
    // end the block early is left empty.
    for (int n = 1; n <= 20; ++n) {
        const std::string stored = storableCommentText(CommentField::Comment, comments.line(n));
        line(stored == structfile::Comments2 ? std::string() : stored);
    }
    emptyLines(1);
    for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n)
        line(storableCommentText(CommentField::Autotest, comments.autotestLine(n)));
    emptyLines(1);
    line(storableCommentText(CommentField::Switches,
                             comments.storedSwitches().size() < 3
                                 ? std::string(PrintoutComments::DefaultSwitches)
                                 : comments.storedSwitches()));
    emptyLines(5);
    line(structfile::Comments2);
    for (int n = 1; n <= PrintoutComments::LineCount; ++n)
        line(storableCommentText(CommentField::Comment, comments.line(n)));
    line(structfile::StructureData);
    number(structureChecksum(family, table.cell(1, 0)));

    if (env_.ui) {
        env_.ui->progressShow("");
        env_.ui->progressLabels(text("Wait_25"), displayName);
        env_.ui->progressCancelVisible(false);
    }
    progress(0);
    const auto& tree = parts_.tree;
    const auto nodes = tree.allNodes();
    const int64_t nodeDenominator = nodes.size() > 1 ? static_cast<int64_t>(nodes.size()) - 1 : 1;
    std::string nodeLine;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& info = tree.info(nodes[i]);
        // A TAB in a name would shift the fields of its line.
        nodeLine = text::replaceChar(tree.text(nodes[i]), '\t', ' ');
        nodeLine += '\t';
        nodeLine += text::toText(info.Kind);
        nodeLine += '\t';
        nodeLine += text::toText(info.Id);
        nodeLine += '\t';
        nodeLine += info.Measures;
        multi(nodeLine);
        spill();
        progress(static_cast<int>(100 * static_cast<int64_t>(i) / nodeDenominator));
    }
    emptyLines(25);
    line(structfile::TableData);
    number(table.rowCount());
    number(table.colCount());
    const int64_t rowDenominator = table.rowCount() > 1 ? table.rowCount() - 1 : 1;
    for (int r = 0; r < table.rowCount(); ++r) {
        // Rows are separate allocations: ask for later ones before they are needed, the cell
        // objects of one row, and the text of the cells of a nearer one.
        if (r + 16 < table.rowCount()) {
            const auto far = table.row(r + 16);
            for (size_t b = 0; b < far.size_bytes(); b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(far.data()) + b);
        }
        if (r + 8 < table.rowCount()) {
            for (const auto& cell : table.row(r + 8))
                __builtin_prefetch(cell.data());
        }
        multiRow(table.row(r));
        spill();
        progress(static_cast<int>(100 * static_cast<int64_t>(r) / rowDenominator));
    }
    for (const auto& entry : parts_.protocol.directory())
        writePage(entry);
    emptyLines(25);
    line(structfile::Konec);
    spill(true);
    return std::move(out_);
}

void Writer::writeFormPage(const TFormPage& page, bool hasBlockName) {
    single(page.objectName);
    if (hasBlockName)
        single(page.blockName);
    for (int n = 1; n <= page.editCount(); ++n)
        single(page.edit(n));
    if (page.checkCount() > 0)
        line(page.checksLine());
}

void Writer::writeTable(const TStringGridAll2& table) {
    single(table.objectName);
    single(table.blockName);
    number(table.rowCount());
    number(table.colCount());
    single(table.subText(1));
    single(table.subText(2));
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.colCount(); ++c)
            multi(table.cell(c, r));
        spill();
    }
}

void Writer::writePage(const TPages& entry) {
    const auto& protocol = parts_.protocol;
    emptyLines(25);
    line(structfile::ProtocolData);
    number(static_cast<int>(entry.kind));
    number(entry.index);
    switch (entry.kind) {
    case PageKind::Object:
        writeFormPage(*protocol.objectPage(entry.index), false);
        break;
    case PageKind::Block:
    case PageKind::LightningRod:
        writeFormPage(*protocol.formPage(entry), true);
        break;
    case PageKind::FloorPlan: {
        const auto& page = *protocol.floorPlanPage(entry.index);
        writeFormPage(page, true);
        single(page.pictureFile);
        break;
    }
    case PageKind::BlockMeasurement:
    case PageKind::LightningRodMeasurement: {
        const auto& page = *protocol.measurementPage(entry);
        writeTable(page.table(0));
        writeTable(page.table(1));
        break;
    }
    }
}

} // namespace

std::string structfile::storableCommentText(CommentField field, std::string_view text) {
    std::string out = text::replaceChar(text, '\n', ' ');
    if (out == StructureData || (field != CommentField::Comment && out == Comments2))
        out += ' ';
    return out;
}

std::string writeStructure(const StructureParts& parts, int32_t family,
                           const StructureEnvironment& env, std::string_view displayName) {
    return Writer(parts, env).run(family, displayName);
}

std::string unreadableTableReason(const ResultsTable& table) {
    if (table.rowCount() <= structfile::MaxRows && table.colCount() <= structfile::MaxColumns)
        return {};
    return "the results table has " + std::to_string(table.rowCount()) + " rows and " +
           std::to_string(table.colCount()) + " columns; a structure file holds at most " +
           std::to_string(structfile::MaxRows) + " rows (" +
           std::to_string(structfile::MaxRows - 1) + " results) and " +
           std::to_string(structfile::MaxColumns) + " columns";
}

StructureSaveResult saveStructureFile(const std::string& path, const StructureParts& parts,
                                      int32_t family, const StructureEnvironment& env) {
    if (auto reason = unreadableTableReason(parts.table); !reason.empty()) {
        if (env.ui)
            env.ui->messageDlg(path + "\r" + reason, DialogType::Error, {DialogButton::Ok});
        return {false, std::move(reason)};
    }
    OutputFile file(path);
    Writer(parts, env, &file).run(family, path);
    const WriteResult written = file.commit();
    if (env.ui) {
        env.ui->progressHide();
        env.ui->progressCancelVisible(true);
    }
    if (!written.ok) {
        if (env.ui)
            env.ui->messageDlg(path + "\r" + written.message, DialogType::Error,
                               {DialogButton::Ok});
        return {false, written.message};
    }
    return {true, {}};
}

} // namespace zarn
