// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl view FILE [--node PATH] [--json]: the results view of one node, as the desktop
// shows it.
#include "Command.h"
#include "DocumentLoader.h"
#include "TextTable.h"
#include "core/lang/TextEncoding.h"

#include <nlohmann/json.hpp>

namespace zarnctl {
namespace {

using json = nlohmann::ordered_json;
using namespace zarn;

int runView(Context& ctx) {
    const auto args = parseArgs(ctx.args, {"--json"}, {"--node"});
    if (args.positional.size() != 1)
        throw UsageError("expected one FILE");
    LoadedDocument doc(ctx);
    // A file of another family holds no results this program can show.
    const auto read = doc.readResults(args.positional[0]);
    // What is shown is what was read; the rest is named, as `convert` names it.
    reportUnread(read, args.positional[0], ctx.err, "zarnctl view");
    auto& document = doc.document();
    const NodeHandle node = nodeAtPath(document.tree(), args.value("--node").value_or("1"));
    const auto content = document.resultsView(node);

    std::vector<std::string> headings;
    for (const auto& h : document.viewHeadings())
        headings.push_back(doc.display(h));
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : content.rows) {
        rows.emplace_back();
        for (const auto& cell : row.cells)
            rows.back().push_back(doc.display(cell));
    }
    const std::string caption = rows.empty() ? doc.display(content.panelCaption) : std::string();

    if (args.has("--json")) {
        json out;
        out["caption"] = caption;
        out["headings"] = headings;
        out["rows"] = rows;
        ctx.out << out.dump(2) << '\n';
    } else if (rows.empty()) {
        ctx.out << zarn::escapeControls(caption) << '\n';
    } else {
        printTable(ctx.out, headings, rows);
    }
    return 0;
}

const RegisterCommand reg{
    {"view", "FILE [--node PATH] [--json]",
     "Prints the results view of one node as the desktop shows it: headings and rows with\n"
     "formatted cells. PATH is 1-based child positions from the roots (\"1\" the first root,\n"
     "\"1.2\" its second child); the default is the first root. --json prints\n"
     "{ \"caption\": ..., \"headings\": [...], \"rows\": [[...], ...] }; the caption is the\n"
     "empty view's caption and is empty when there are rows.\n"
     "What the reader could not take from FILE (a file that ends early, results that fail\n"
     "the checksum) is said on stderr, as `convert` says it; the view shows what was read.\n"
     "Exit status: 0 printed, 2 wrong arguments, 1 other failures (FILE cannot be read or\n"
     "holds results of another data family, no node at PATH).",
     runView}};

} // namespace
} // namespace zarnctl
