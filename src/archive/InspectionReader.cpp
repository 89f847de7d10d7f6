// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/InspectionReader.h"

#include "core/app/ResultsView.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ScheduleValues.h"
#include "core/lang/LStr.h"
#include "core/lang/TextEncoding.h"

#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace zarn::archive {

namespace {

// UTF-8 for the database: a PostgreSQL text holds neither NUL bytes nor another encoding.
std::string utf8(std::string_view bytes, int codePage) {
    std::string out = displayText(bytes, codePage);
    std::erase(out, '\0');
    return out;
}

// utf8() in place, leaving a text that is UTF-8 already, as most are, untouched.
void makeUtf8(std::string& text, int codePage) {
    if (!isValidUtf8(text) || text.find('\0') != std::string::npos)
        text = utf8(text, codePage);
}

// Non-empty texts, one per line (CR and LF inside a text become spaces).
void appendLine(std::string& out, std::string_view text, int codePage) {
    if (text.empty())
        return;
    std::string line = utf8(text, codePage);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    if (!out.empty())
        out += '\n';
    out += line;
}

// A value cell as shown: its entries one per line.
std::string shownValues(std::string_view cell, const NamefTables& namef, int codePage) {
    std::string out = utf8(formatValueCell(cell, namef), codePage);
    for (char& c : out)
        if (c == '\r')
            c = '\n';
    return out;
}

std::string joinLines(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return a + b;
    return a + '\n' + b;
}

// What a file is read into.
struct FileParts {
    TLStr texts;
    InstallationTree tree;
    ResultsTable table;
    PrintoutHeading heading;
    PrintoutComments comments;
    TProtocol protocol{texts};
    StructureParts parts() { return {tree, table, heading, comments, protocol}; }
};

// The object pages' texts, one line each.
std::vector<ObjectPageRecord> objectPagesOf(const TProtocol& protocol, int codePage) {
    auto line = [codePage](const std::string& edit) {
        std::string out;
        appendLine(out, edit, codePage);
        return out;
    };
    std::vector<ObjectPageRecord> out;
    const int count = protocol.countOf(PageKind::Object);
    out.reserve(static_cast<size_t>(std::max(0, count)));
    for (int n = 1; n <= count; ++n) {
        const TObjPage* page = protocol.objectPage(n);
        if (!page)
            continue;
        out.push_back({line(page->edit(TObjPage::ProtocolNumberEdit)),
                       line(page->edit(TObjPage::TestDateEdit)),
                       line(page->edit(TObjPage::NextTestEdit))});
    }
    return out;
}

// The values of the schedule's circuits (ScheduleValues.h), their texts in UTF-8,
// judged by the checks' default limits. A stop asked for ends the computation early, with
// values that are not to be kept.
std::vector<CircuitValue> circuitsOf(const FileParts& file, const NamefTables& namef, int codePage,
                                     std::stop_token stop = {}) {
    const ProtocolSource source{file.tree, file.table, file.heading, namef};
    std::vector<CircuitValue> values =
        scheduleValues(file.protocol, source, CheckLimits{}, file.texts, stop);
    for (CircuitValue& v : values)
        for (std::string* t :
             {&v.boardNumber, &v.boardName, &v.circuitNumber, &v.circuitName, &v.shown})
            makeUtf8(*t, codePage);
    return values;
}

} // namespace

std::string siteLinesOf(const PrintoutHeading& heading, int codePage) {
    std::string out;
    using H = PrintoutHeading;
    for (H::Text t : {H::Site1, H::Site2, H::Site3})
        appendLine(out, heading.text(t), codePage);
    return out;
}

ReadInspection readInspection(std::string bytes, const std::string& fileName,
                              std::optional<int64_t> fileTime, const NamefTables& namef,
                              int codePage, CircuitValues circuits) {
    // Shared with the computation of the circuit values when they are computed alongside.
    const auto parts = std::make_shared<FileParts>();
    FileParts& file = *parts;
    const ResultsTable& table = file.table;
    const PrintoutHeading& heading = file.heading;
    const PrintoutComments& comments = file.comments;

    ReadInspection out;
    out.read = readStructure(bytes, file.parts(), {});
    InspectionRecord& rec = out.record;
    if (circuits == CircuitValues::Alongside) {
        // From here on the file as read is only read, here and by the computation, which
        // holds it and its own copy of the names until it ends.
        try {
            auto pending = std::make_shared<PendingCircuits>();
            pending->values = std::async(std::launch::async, [parts, namef, codePage,
                                                              stop = pending->stop.get_token()] {
                                  return circuitsOf(*parts, namef, codePage, stop);
                              }).share();
            rec.pendingCircuits = std::move(pending);
        } catch (const std::system_error&) {
            circuits = CircuitValues::Now; // no thread to be had: computed here
        }
    }
    rec.fileName = utf8(std::filesystem::path(fileName).filename().string(), codePage);
    rec.fileTime = fileTime;
    rec.family = out.read.family;

    using H = PrintoutHeading;
    for (H::Text t : {H::Op1, H::Op2, H::Op3})
        appendLine(rec.operatorLines, heading.text(t), codePage);
    rec.siteLines = siteLinesOf(heading, codePage);
    for (H::Text t : {H::Footer, H::Footer2, H::Footer3})
        appendLine(rec.footerLines, heading.text(t), codePage);
    for (int n = 1; n <= PrintoutComments::LineCount; ++n)
        appendLine(rec.comments, comments.line(n), codePage);
    for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n)
        appendLine(rec.comments, comments.autotestLine(n), codePage);

    rec.results.reserve(static_cast<size_t>(std::max(0, table.resultCount())));
    for (int r = 1; r < table.rowCount(); ++r) {
        const int code = text::digitsToInt(text::field(table.cell(col::Function, r), 1));
        if (code == 0)
            continue; // not a measurement: the view and the export leave it out too
        ResultRecord res;
        const std::string& names = table.cell(col::Names, r);
        for (int level = 1; level <= 3; ++level) {
            const std::string name = utf8(text::field(names, level), codePage);
            if (name.empty())
                continue;
            if (!res.place.empty())
                res.place += PlaceJoint;
            res.place += name;
        }
        for (char& c : res.place)
            if (c == '\r' || c == '\n')
                c = ' ';
        const RowIds& ids = table.ids(r);
        res.object = ids.object;
        res.block = ids.block;
        res.element = ids.element;
        res.functionCode = code;
        res.function = utf8(text::replaceChar(namef.function(code), '$', ' '), codePage);
        res.result = joinLines(shownValues(table.cell(col::RValues, r), namef, codePage),
                               shownValues(table.cell(col::MValues, r), namef, codePage));
        res.parameters = shownValues(table.cell(col::PValues, r), namef, codePage);
        res.failed = resultFails(table, r);
        rec.results.push_back(std::move(res));
    }
    rec.objectPages = objectPagesOf(file.protocol, codePage);
    if (circuits == CircuitValues::Now)
        rec.circuits = circuitsOf(file, namef, codePage);
    rec.codePage = codePage;
    rec.bytes = std::move(bytes);
    return out;
}

ComputedParts readComputedParts(std::string_view bytes, int codePage, const NamefTables& namef) {
    FileParts file;
    readStructure(bytes, file.parts(), {});
    return {objectPagesOf(file.protocol, codePage), circuitsOf(file, namef, codePage)};
}

} // namespace zarn::archive
