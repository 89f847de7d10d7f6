// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EditCommands.h"

#include <utility>

namespace zarn {

namespace {

class RenameCommand : public DocumentCommand {
public:
    // The text before the change is read from the tree when the command is built, so it must be
    // built before the node is renamed; pushing it then runs apply through redo.
    RenameCommand(Document& document, NodeHandle node, std::string name)
        : DocumentCommand(Part::Tree | Part::Results | Part::Protocol), document_(document),
          node_(node), before_(document.tree().text(node)), after_(std::move(name)) {}

protected:
    // Undo and redo both go through Document::renameNode, so the result rows and protocol pages
    // follow the name either way, which is why the command names those parts as well as the tree.
    void apply() override { document_.renameNode(node_, after_); }
    void revert() override { document_.renameNode(node_, before_); }

private:
    Document& document_;
    NodeHandle node_;
    std::string before_;
    std::string after_;
};

// A part of the document replaced whole by a dialog's OK, and remembered as the dialog does.
template <class Value, Value& (Document::*part)(), DocumentCommand::Part shown>
class PartCommand : public DocumentCommand {
public:
    // The part is copied as it stands when the command is built, so build it before the dialog's
    // value is written into the document.
    PartCommand(Document& document, Value after)
        : DocumentCommand(shown), document_(document), before_((document.*part)()),
          after_(std::move(after)) {}

protected:
    void apply() override { take(after_); }
    void revert() override { take(before_); }

private:
    // Each undo or redo also saves the value now in place to the program's settings, so the
    // settings stay in step with the part the document holds.
    void take(const Value& value) {
        Value& now = (document_.*part)();
        now = value;
        now.save(document_.program().settings());
    }

    Document& document_;
    Value before_;
    Value after_;
};

} // namespace

std::unique_ptr<DocumentCommand> renameCommand(Document& document, NodeHandle node,
                                               std::string name) {
    return std::make_unique<RenameCommand>(document, node, std::move(name));
}

// The template binds the document's heading accessor and the Heading part, so only that window is
// told after a step.
std::unique_ptr<DocumentCommand> headingCommand(Document& document, PrintoutHeading after) {
    return std::make_unique<
        PartCommand<PrintoutHeading, &Document::heading, DocumentCommand::Part::Heading>>(
        document, std::move(after));
}

std::unique_ptr<DocumentCommand> commentsCommand(Document& document, PrintoutComments after) {
    return std::make_unique<
        PartCommand<PrintoutComments, &Document::comments, DocumentCommand::Part::Comments>>(
        document, std::move(after));
}

} // namespace zarn
