// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolFillJob.h"

#include "core/document/Document.h"
#include "core/inspection/ProtocolDefaults.h"

#include <map>
#include <memory>
#include <utility>

namespace zarn {

namespace {

// What the fill reads, the document's own parts copied; the texts and the naming tables are
// the program's, which nothing changes while a job runs.
struct FillInput {
    // The texts and the naming tables are held by reference. Everything else is copied here, on
    // the window thread, before the job runs anywhere else.
    explicit FillInput(const Document& document)
        : texts(document.program().texts()), namef(document.program().namef()),
          results(document.results()), heading(document.heading()),
          templates(document.protocol().templateTexts()),
          charset(document.protocol().headerCharset()), pages(copyPages(document.protocol())),
          defaults(RememberedDefaults::read(document.program().settings())) {
        // The copy's change handler is cleared, so the fill's writes to the results do not call
        // any handler that may have come with the copy.
        results.setChangeHandler(nullptr);
        // The tree node by node: its structure, records and names, as the fill reads them.
        const InstallationTree& from = document.tree();
        // Maps each node of the document's tree to its copy. It is seeded with NoNode so that a
        // root's parent maps to NoNode. at() requires every parent to be copied before its
        // children.
        std::map<NodeHandle, NodeHandle> copied{{NoNode, NoNode}};
        for (const NodeHandle node : from.allNodes()) {
            const NodeHandle copy = tree.createNode(copied.at(from.parent(node)));
            tree.setInfo(copy, from.info(node));
            tree.setText(copy, from.text(node));
            copied.emplace(node, copy);
        }
    }

    const TLStr& texts;
    const NamefTables& namef;
    InstallationTree tree;
    ResultsTable results;
    PrintoutHeading heading;
    ProtocolTemplateTexts templates;
    int charset;
    ProtocolPages pages;
    RememberedDefaults defaults;
    std::string testDate;
};

} // namespace

// The job builds a fresh protocol from the copied pages and settings each time it runs, fills it,
// and returns a snapshot of the filled pages with the report. Nothing it does reaches the document
// until the window pushes a pages step.
std::function<FillOutcome(UserInteraction&)> fillJob(const Document& document,
                                                     std::string testDate) {
    auto input = std::make_shared<FillInput>(document);
    input->testDate = std::move(testDate);
    // The input is shared as const, so the job only reads it, and its lifetime follows the
    // returned function.
    return [input = std::shared_ptr<const FillInput>(std::move(input))](UserInteraction&) {
        TProtocol protocol(input->texts);
        protocol.setTemplateTexts(input->templates);
        protocol.setHeaderCharset(input->charset);
        putPages(protocol, input->pages);
        FillOptions options;
        options.testDate = input->testDate;
        options.texts = &input->texts;
        options.defaults = &input->defaults;
        const ProtocolSource source{input->tree, input->results, input->heading, input->namef};
        FillOutcome outcome;
        outcome.report = fillProtocol(protocol, source, options);
        outcome.pages = copyPages(protocol);
        return outcome;
    };
}

} // namespace zarn
