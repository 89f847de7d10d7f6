// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl show FILE [--json]: the whole document as the reader sees it.
#include "Command.h"
#include "DocumentLoader.h"
#include "ProtocolJson.h"
#include "core/lang/TextEncoding.h"

#include <nlohmann/json.hpp>

namespace zarnctl {
namespace {

using json = nlohmann::ordered_json;
using namespace zarn;

// Builds one JSON array for the children of `parent`, recursing through each child's own children,
// so the call with NoNode gives the whole tree nested under "children". Names and measures go
// through `doc.display` before they are stored.
json treeJson(LoadedDocument& doc, NodeHandle parent) {
    const auto& tree = doc.document().tree();
    json nodes = json::array();
    for (NodeHandle h : tree.children(parent)) {
        const auto& info = tree.info(h);
        nodes.push_back({{"name", doc.display(tree.text(h))},
                         {"kind", info.Kind},
                         {"id", info.Id},
                         {"measures", doc.display(info.Measures)},
                         {"children", treeJson(doc, h)}});
    }
    return nodes;
}

// Keys are added in the order of the help text, and ordered_json keeps that order in the output.
// Texts are shown through `doc.display`, the way the summary shows them.
json documentJson(LoadedDocument& doc, const StructureReadResult& result) {
    auto& d = doc.document();
    const auto& table = doc.document().results();
    json out;
    // Family is nulled on the same test as version, so a file whose first line is not known gives
    // null for both.
    out["version"] = result.version ? json(result.version) : json(nullptr);
    out["family"] = result.version ? json(result.family) : json(nullptr);
    out["trusted"] = result.trusted;
    json heading;
    // Each heading text is stored under the key at the same index of `PrintoutHeading::Keys`, then
    // LogoText is added last.
    for (int i = 0; i < PrintoutHeading::TextCount; ++i)
        heading[std::string(PrintoutHeading::Keys[static_cast<size_t>(i)].key)] =
            doc.display(d.heading().text(static_cast<PrintoutHeading::Text>(i)));
    heading["LogoText"] = d.heading().logoMode();
    out["heading"] = std::move(heading);
    json comments = json::array();
    // Comment lines are numbered from 1 up to and including LineCount, and the autotest lines
    // below follow the same rule.
    for (int n = 1; n <= PrintoutComments::LineCount; ++n)
        comments.push_back(doc.display(d.comments().line(n)));
    out["comments"] = std::move(comments);
    json autotest = json::array();
    for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n)
        autotest.push_back(doc.display(d.comments().autotestLine(n)));
    out["autotest_comments"] = std::move(autotest);
    out["checks"] = doc.display(d.comments().storedSwitches());
    out["tree"] = treeJson(doc, NoNode);
    json cells = json::array();
    for (int r = 0; r < table.rowCount(); ++r) {
        json row = json::array();
        // `cell` takes the column first, so `cells[r][c]` in the JSON holds `table.cell(c, r)`.
        for (int c = 0; c < table.colCount(); ++c)
            row.push_back(doc.display(table.cell(c, r)));
        cells.push_back(std::move(row));
    }
    out["table"] = {{"rows", table.rowCount()}, {"cols", table.colCount()}, {"cells", cells}};
    json pages = json::array();
    for (const auto& entry : d.protocol().directory())
        pages.push_back(protocolPageJson(doc, entry));
    out["protocol"] = std::move(pages);
    return out;
}

// One line of the summary: CR inside a text is shown as " | ", other control bytes escaped.
std::string oneLine(LoadedDocument& doc, std::string_view bytes) {
    // Any LF left in `s` is dropped, and each CR becomes " | ", so a text "A\rB" prints as "A | B"
    // on one line.
    std::string s = escapeControls(doc.display(bytes), "\r");
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += " | ";
        else if (c != '\n')
            out += c;
    }
    return out;
}

// Depth-first, each node before its children, with an indent of 2 + 2 × depth spaces: roots at 2
// spaces, their children at 4. Kind is cast to int so that it prints as a number.
void printTree(LoadedDocument& doc, std::ostream& os, NodeHandle parent, int depth) {
    const auto& tree = doc.document().tree();
    for (NodeHandle h : tree.children(parent)) {
        const auto& info = tree.info(h);
        os << std::string(static_cast<size_t>(2 + 2 * depth), ' ') << oneLine(doc, tree.text(h))
           << "  (kind " << int(info.Kind) << ", id " << info.Id;
        if (!info.Measures.empty())
            os << ", measures " << oneLine(doc, info.Measures);
        os << ")\n";
        printTree(doc, os, h, depth + 1);
    }
}

// Stops early at two points, in this order: after the path when no version was read, and after the
// family when it is not the product's. Only past both does it print the heading, comments, tree,
// table and protocol.
void printSummary(LoadedDocument& doc, std::ostream& os, const std::string& path,
                  const StructureReadResult& result) {
    auto& d = doc.document();
    const auto& table = doc.document().results();
    os << "File:     " << zarn::escapeControls(path) << '\n';
    if (!result.version) {
        os << "Not a structure file (unknown first line); nothing was read.\n";
        return;
    }
    // Family stays on this line so that the note about a foreign family can follow it on the same
    // line.
    os << "Version:  " << result.version << "\nFamily:   " << result.family;
    if (!result.productFamily()) {
        os << " (not this product's family: nothing more was read)\n";
        return;
    }
    os << "\nResults:  "
       << (result.trusted ? "trusted" : "NOT trusted (checksum mismatch; emptied)") << '\n';
    os << "Heading:\n";
    for (int i = 0; i < PrintoutHeading::TextCount; ++i) {
        const auto& text = d.heading().text(static_cast<PrintoutHeading::Text>(i));
        if (!text.empty())
            os << "  " << PrintoutHeading::Keys[static_cast<size_t>(i)].key << ": "
               << oneLine(doc, text) << '\n';
    }
    os << "  LogoText: " << d.heading().logoMode() << '\n';
    os << "Comments (switches " << oneLine(doc, d.comments().storedSwitches()) << "):\n";
    for (int n = 1; n <= PrintoutComments::LineCount; ++n) {
        if (!d.comments().line(n).empty())
            os << "  " << n << ": " << oneLine(doc, d.comments().line(n)) << '\n';
    }
    for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n) {
        if (!d.comments().autotestLine(n).empty())
            os << "  autotest " << n << ": " << oneLine(doc, d.comments().autotestLine(n)) << '\n';
    }
    os << "Tree (" << doc.document().tree().nodeCount() << " nodes):\n";
    printTree(doc, os, NoNode, 0);
    os << "Table:    " << table.rowCount() << " rows x " << table.colCount() << " columns ("
       << table.resultCount() << " results)\n";
    // Row 0 is read only when the table has a row, and the line is left out when column 1 of that
    // row is empty.
    if (table.rowCount() > 0 && !table.cell(1, 0).empty())
        os << "  Instrument: " << oneLine(doc, table.cell(1, 0)) << '\n';
    const auto& protocol = d.protocol();
    os << "Protocol: " << protocol.pageCount() << " pages\n";
    // Indexed by the numeric value of the page kind, with "?" at 0.
    static const char* kindNames[] = {"?",
                                      "object",
                                      "block",
                                      "lightning rod",
                                      "floor plan",
                                      "block measurement",
                                      "lightning-rod measurement"};
    for (const auto& e : protocol.directory())
        os << "  " << kindNames[static_cast<int>(e.kind)] << " page " << e.index << '\n';
}

// Only `--json` is accepted as a flag, and there are no options that take a value. Anything other
// than exactly one FILE is a UsageError before anything is read.
int runShow(Context& ctx) {
    const auto args = parseArgs(ctx.args, {"--json"}, {});
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    LoadedDocument doc(ctx);
    const auto result = doc.read(args.positional[0]);
    if (args.has("--json"))
        ctx.out << documentJson(doc, result).dump(2) << '\n';
    else
        printSummary(doc, ctx.out, args.positional[0], result);
    // What the reader saw is printed all the same; the status says it was no structure file.
    if (!result.version) {
        // Printed after the output, so a file that is not a structure file still shows what was
        // read, yet ends with status 1.
        ctx.err << "zarnctl show: " << args.positional[0] << " is not a structure file\n";
        return 1;
    }
    // What is printed is what was read; the rest is named, as `convert` names it.
    reportUnread(result, args.positional[0], ctx.err, "zarnctl show");
    return 0;
}

// Registers the command by name with its synopsis, its help text and `runShow` as the handler.
const RegisterCommand reg{
    {"show", "FILE [--json]",
     "Prints a structure file as the reader sees it (checksum rule "
     "included).\n--json prints one object with fixed names: version, "
     "family, trusted, heading, comments,\nautotest_comments, checks, "
     "tree, table and protocol.\nWhat the reader could not take (a file that ends early, "
     "results that fail the\nchecksum) is said on stderr, as `convert` "
     "says it.\nExit status: 0 printed, 2 wrong "
     "arguments, 1 FILE cannot be read.",
     runShow}};

} // namespace
} // namespace zarnctl
