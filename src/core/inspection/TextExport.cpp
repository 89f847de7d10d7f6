// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/TextExport.h"

#include "core/app/FileToWrite.h"
#include "core/base/TextRoutines.h"
#include "core/lang/NamefTables.h"
#include "core/lang/TextEncoding.h"

#include <cstring>

namespace zarn {

std::string_view delimiterBytes(ColumnDelimiter d) {
    return d == ColumnDelimiter::Semicolon ? ";" : "\t";
}

std::string_view delimiterBytes(RowDelimiter d) {
    switch (d) {
    case RowDelimiter::Cr:
        return "\r";
    case RowDelimiter::Lf:
        return "\n";
    case RowDelimiter::CrLf:
        break;
    }
    return "\r\n";
}

std::optional<ColumnDelimiter> columnDelimiterAt(int index) {
    if (index == 0 || index == 1)
        return static_cast<ColumnDelimiter>(index);
    return std::nullopt;
}

std::optional<RowDelimiter> rowDelimiterAt(int index) {
    if (index >= 0 && index <= 2)
        return static_cast<RowDelimiter>(index);
    return std::nullopt;
}

namespace {

// Appends the text with every line break (CR LF, CR or LF) replaced by `replacement`.
void appendReplacingBreaks(std::string& out, std::string_view text, std::string_view replacement) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += replacement;
        } else if (c == '\n') {
            out += replacement;
        } else {
            out += c;
        }
    }
}

// A plain number, such as a typed reading: an optional sign, digits and at most one decimal
// separator.
bool plainNumber(std::string_view text) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    bool digit = false;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Whether a field needs the apostrophe that keeps a spreadsheet from taking it for a formula:
// texts come from files other people send, and "=HYPERLINK(...)" in an operator line would be
// a live link where formulas are evaluated. A text beginning with "=", "+", "-", "@", TAB or
// CR gets it (OWASP's rule for CSV files), except a plain number ("-0.5") and a lone sign,
// which no spreadsheet evaluates. A measured value is never changed; of it only a text that no
// measurement begins with ("=", "@") is guarded.
bool formulaGuarded(std::string_view field, bool measured) {
    if (field.empty())
        return false;
    const char c = field[0];
    if (c == '=' || c == '@')
        return true;
    if (measured)
        return false;
    if (c == '\t' || c == '\r')
        return true;
    return (c == '+' || c == '-') && field.size() > 1 && !plainNumber(field);
}

class Exporter {
public:
    Exporter(const ExportSource& source, ExportFormat format, const ExportProgress& progress)
        : s_(source), c_(delimiterBytes(format.column)), r_(delimiterBytes(format.row)),
          progress_(progress) {}

    std::optional<std::string> run() {
        reserve();
        // Spreadsheets take a file for the system's 8-bit code page unless it says otherwise;
        // the mark says UTF-8.
        out_ += Utf8ByteOrderMark;
        heading();
        if (!tree())
            return std::nullopt;
        columnHeadings();
        if (!results())
            return std::nullopt;
        protocolTables();
        return std::move(out_);
    }

private:
    bool report(int percent) {
        if (!progress_ || percent == lastPercent_)
            return true;
        lastPercent_ = percent;
        return progress_(percent);
    }

    void reserve() {
        size_t estimate = 4096 + s_.tree.nodeCount() * 32;
        for (int r = 1; r < s_.results.rowCount(); ++r)
            estimate += 32 + s_.results.cell(col::Names, r).size() +
                        2 * (s_.results.cell(col::RValues, r).size() +
                             s_.results.cell(col::PValues, r).size());
        out_.reserve(estimate);
    }

    // The text as UTF-8, as the screen shows it: typed names are kept in the language's code
    // page while the language files and the instrument's units are UTF-8, and one file must
    // not mix the two.
    std::string shown(std::string_view bytes) const { return displayText(bytes, s_.codePage); }

    // A field as a spreadsheet reads it back whole: one that holds the column delimiter, a
    // quote or a line break is put in quotes, with its quotes doubled. A text that a
    // spreadsheet would take for a formula gets a leading apostrophe (see formulaGuarded);
    // a measured value is written as it is.
    void appendField(std::string& out, std::string_view field, bool measured = false) const {
        const bool guard = formulaGuarded(field, measured);
        if (field.find(c_) == std::string_view::npos &&
            field.find_first_of("\"\r\n") == std::string_view::npos) {
            if (guard)
                out += '\'';
            out += field;
            return;
        }
        out += '"';
        if (guard)
            out += '\'';
        for (char ch : field) {
            if (ch == '"')
                out += '"';
            out += ch;
        }
        out += '"';
    }

    // A text that stands in one field: a line break in it would start a new row.
    void single(std::string_view text) {
        std::string field;
        appendReplacingBreaks(field, shown(text), " ");
        appendField(out_, field);
    }

    void heading() {
        using H = PrintoutHeading;
        const H& h = s_.heading;
        const H::Text ops[] = {H::Op1, H::Op2, H::Op3};
        const H::Text sites[] = {H::Site1, H::Site2, H::Site3};
        for (int k = 0; k < 3; ++k) {
            single(h.text(ops[k]));
            out_ += c_;
            out_ += c_;
            single(h.text(sites[k]));
            out_ += r_;
        }
        for (H::Text footer : {H::Footer, H::Footer2, H::Footer3}) {
            single(h.text(footer));
            out_ += r_;
        }
        out_ += r_;
        out_ += r_;
    }

    bool tree() {
        const InstallationTree& tree = s_.tree;
        const std::vector<NodeHandle> nodes = tree.allNodes();
        const size_t n = nodes.size();
        for (size_t i = 0; i < n; ++i) {
            // The second level is indented by one delimiter, the third (and deeper) by two.
            const int depth = std::min(tree.depth(nodes[i]), 2);
            for (int d = 0; d < depth; ++d)
                out_ += c_;
            single(tree.text(nodes[i]));
            out_ += r_;
            // With a single node the tree is done after it; n - 1 would be 0.
            const int percent =
                n > 1
                    ? static_cast<int>(100 * static_cast<int64_t>(i) / static_cast<int64_t>(n - 1))
                    : 100;
            if (!report(percent))
                return false;
        }
        out_ += r_;
        out_ += r_;
        return true;
    }

    void columnHeadings() {
        bool first = true;
        for (ViewRole role : s_.columnRoles) {
            if (!first)
                out_ += c_;
            first = false;
            const std::string heading =
                text::replaceChar(s_.texts.text(roleHeadingKey(role)), '$', ',');
            const size_t begin = heading.find_first_not_of(',');
            if (begin != std::string::npos)
                single(std::string_view(heading).substr(begin,
                                                        heading.find_last_not_of(',') - begin + 1));
        }
        out_ += r_;
    }

    bool results() {
        const ResultsTable& table = s_.results;
        const int64_t m = table.rowCount() - 1;
        std::string line;
        for (int r = 1; r < table.rowCount(); ++r) {
            resultLine(r, line);
            if (!line.empty()) {
                out_ += line;
                out_ += r_;
            }
            if (!report(static_cast<int>(100 * static_cast<int64_t>(r) / m)))
                return false;
        }
        return true;
    }

    // The line of a result row; empty when the row has no measurement code.
    void resultLine(int row, std::string& line) {
        const ResultsTable& table = s_.results;
        line.clear();
        const int code = text::digitsToInt(text::field(table.cell(col::Function, row), 1));
        if (code == 0)
            return;
        fields_.clear();
        measured_.clear();
        // The running number leads the line; the number column carries the element name
        // instead, and the element-name column adds nothing, not even a delimiter.
        for (ViewRole role : s_.columnRoles) {
            std::string field;
            switch (role) {
            case ViewRole::Number:
                field = shown(text::field(table.cell(col::Names, row), 3));
                break;
            case ViewRole::ElementName:
                continue;
            case ViewRole::Function:
                // "$" breaks the function name's line; in the export every break of the line
                // so far becomes "-". A "$" after a hyphen ("Isolations-$widerstand") breaks a
                // hyphenated word, whose hyphen stands for the break already.
                fields_.push_back(functionNameLines(shown(s_.namef.function(code)), "\r"));
                measured_.push_back(false);
                for (std::string& earlier : fields_) {
                    std::string replaced;
                    appendReplacingBreaks(replaced, earlier, "-");
                    earlier = std::move(replaced);
                }
                continue;
            case ViewRole::RValues:
                appendReplacingBreaks(
                    field, shown(formatValueCell(table.cell(col::RValues, row), s_.namef)), ",");
                break;
            case ViewRole::PValues:
                appendReplacingBreaks(
                    field, shown(formatValueCell(table.cell(col::PValues, row), s_.namef)), ",");
                break;
            case ViewRole::MValues:
                appendReplacingBreaks(
                    field, shown(formatValueCell(table.cell(col::MValues, row), s_.namef)), ",");
                break;
            case ViewRole::DAndTValues:
                // D and T cells hold several entries; their breaks would split the row.
                appendReplacingBreaks(field,
                                      shown(table.cell(col::DValues, row)) + ", " +
                                          shown(table.cell(col::TValues, row)),
                                      ",");
                break;
            }
            fields_.push_back(std::move(field));
            measured_.push_back(role != ViewRole::Number);
        }
        ++counter_;
        line = std::to_string(counter_);
        for (size_t i = 0; i < fields_.size(); ++i) {
            line += c_;
            appendField(line, fields_[i], measured_[i]);
        }
    }

    void protocolTables() {
        const TProtocol& protocol = s_.protocol;
        for (const TPages& entry : protocol.directory()) {
            const PageKind kind = entry.kind;
            if (kind != PageKind::BlockMeasurement && kind != PageKind::LightningRodMeasurement)
                continue;
            const TMeasurementPage* page = protocol.measurementPage(entry);
            if (!page)
                continue;
            for (int t = 0; t < 2; ++t) {
                const TStringGridAll2& table = page->table(t);
                if (TProtocol::isTableEmpty(&table))
                    continue;
                out_ += r_;
                single(table.objectName);
                out_ += c_;
                single(table.blockName);
                out_ += r_;
                out_ += r_;
                tableRow(table, 0, " ");
                tableRow(table, 1, " ");
                for (int row = 2; row < table.rowCount(); ++row)
                    tableRow(table, row, ",");
            }
        }
    }

    void tableRow(const TStringGridAll2& table, int row, std::string_view lineBreak) {
        std::string field;
        for (int c = 0; c < table.colCount(); ++c) {
            if (c > 0)
                out_ += c_;
            field.clear();
            appendReplacingBreaks(field, shown(table.cell(c, row)), lineBreak);
            appendField(out_, field);
        }
        out_ += r_;
    }

    const ExportSource& s_;
    const std::string_view c_;
    const std::string_view r_;
    const ExportProgress& progress_;
    std::string out_;
    std::vector<std::string> fields_; // of the result line being built
    std::vector<bool> measured_;      // whether each field is a measured value
    int counter_ = 0;
    int lastPercent_ = -1;
};

// The file's own name: what follows the last "/".
size_t ownNameStart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

std::optional<std::string> buildTextExport(const ExportSource& source, ExportFormat format,
                                           const ExportProgress& progress) {
    return Exporter(source, format, progress).run();
}

std::string proposedExportName(std::string_view structureFile) {
    if (structureFile.empty())
        return {};
    // The first "." of the file's own name; a dot in a folder name starts no extension.
    const size_t start = ownNameStart(structureFile);
    const size_t dot = structureFile.find('.', start);
    return std::string(structureFile.substr(0, dot)) + ".TXT";
}

std::string withExportExtension(std::string name) {
    return withDefaultExtension(std::move(name), "TXT");
}

ExportResult exportToTextFile(const ExportSource& source, ExportFormat format,
                              const std::string& structureFile, UserInteraction& ui) {
    const TLStr& texts = source.texts;
    FileDialogRequest request;
    request.title = texts.text("ExportTo_40");
    request.filterName = texts.text("TextFiles_12");
    request.extension = "TXT";
    request.proposedName = proposedExportName(structureFile);

    ExportResult result;
    // The structure file itself is no place for its export.
    const auto chosen = chooseFileToWrite(ui, texts, request, {structureFile});
    if (!chosen)
        return result;
    result.path = *chosen;

    ui.clearCancel();
    ui.progressShow("");
    ui.progressLabels(texts.text("Wait_25"), result.path);
    ui.progressCancelVisible(true);
    ui.progressPosition(0);
    const auto bytes = buildTextExport(source, format, [&ui](int percent) {
        ui.progressPosition(percent);
        return !ui.cancelRequested();
    });
    WriteResult written;
    if (bytes)
        written = writeFileAtomically(result.path, *bytes, {structureFile});
    ui.progressHide();
    ui.progressCancelVisible(true);
    ui.clearCancel();

    if (!bytes)
        return result; // cancelled: nothing was written
    if (!written.ok) {
        result.outcome = ExportOutcome::Failed;
        result.error = written.message;
        ui.messageDlg(result.path + "\r" + texts.text("Error_30") + ": " + written.message,
                      DialogType::Error, {DialogButton::Ok});
        return result;
    }
    result.outcome = ExportOutcome::Written;
    return result;
}

WriteResult writeTextExport(const ExportSource& source, ExportFormat format,
                            const std::string& path, const std::vector<std::string>& inputs) {
    // Refused before the export is built, so a refused target costs nothing.
    if (WriteResult usable = checkOutput(path, inputs); !usable.ok)
        return usable;
    return writeFileAtomically(path, *buildTextExport(source, format), inputs);
}

} // namespace zarn
