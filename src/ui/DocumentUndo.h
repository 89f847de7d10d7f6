// SPDX-License-Identifier: GPL-3.0-or-later
// The document's one undo history. Every edit of the tree, the heading, the comments and the
// protocol is a small command on one QUndoStack, which the main window's Edit menu and the
// protocol window's share.
//
// The saved flag is the stack's clean state: Save marks the stack clean, Open and New also
// clear it, and undoing past the save marks the document changed again. A change made outside
// the stack (the margins, a reception not yet a command) leaves no clean state to come back to
// until the next save; parts replaced as a whole clear the history, as no earlier step applies
// to them. The stack lives on the window thread: what the document reports from a worker comes
// to it through the event loop.
#pragma once

#include "core/document/Document.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QUndoCommand>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QUndoStack;

namespace zarn {

class DocumentUndo;
class JobRunner;

// One step of the history. redo() makes the change (also when pushed), undo() takes it back;
// after either, the history tells the windows that show the parts it names.
class DocumentCommand : public QUndoCommand {
public:
    enum class Part : uint8_t { Tree = 1, Results = 2, Heading = 4, Comments = 8, Protocol = 16 };
    Q_DECLARE_FLAGS(Parts, Part)

    explicit DocumentCommand(Parts parts) : parts_(parts) {}
    Parts parts() const { return parts_; }

    void redo() final;
    void undo() final;

protected:
    virtual void apply() = 0;
    virtual void revert() = 0;

private:
    friend class DocumentUndo;
    DocumentUndo* history_ = nullptr;
    Parts parts_;
};

class DocumentUndo : public QObject {
    Q_OBJECT
public:
    // Undo and Redo are refused while `runner` is busy.
    DocumentUndo(Document& document, JobRunner& runner, QObject* parent = nullptr);
    ~DocumentUndo() override;

    Document& document() const { return document_; }

    // Makes the change and records it as one step, or as part of the last one when the command
    // merges with it. The saved flag follows.
    void push(std::unique_ptr<DocumentCommand> command);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // The steps recorded, and how many of them are done.
    int count() const;
    int index() const;
    bool isClean() const;

    // An Undo or a Redo command for a window's menu (Ctrl+Z, Ctrl+Shift+Z), enabled while there
    // is a step to take and no job runs; its text follows applyTexts().
    QAction* makeUndoAction(QObject* parent);
    QAction* makeRedoAction(QObject* parent);
    // The main window's Edit menu with Undo and Redo, added to the end of the bar.
    QMenu* addEditMenu(QMenuBar* bar);

    // The commands of the windows' menus and toolbars run through here: what is still being
    // typed in a window (a cell's editor, a name in the tree) becomes its step first, so that
    // what the command asks about (data that would be lost), reads, or copies for its job
    // holds it, and a job finds no editor open that its busy state would make let go.
    void bindCommand(QAction* action, QObject* context, std::function<void()> command);
    // What is still being typed in the windows becomes their steps now (openEditsWanted).
    void commitOpenEdits();
    // For the windows that answer openEditsWanted: the editor open in `view`, if any, gives its
    // text to the model, as leaving it would, and closes.
    static void commitOpenEditor(QAbstractItemView& view);
    // The texts of the language in use.
    void applyTexts();

signals:
    // A step was made, undone or redone: `command` says what it changed.
    void edited(const DocumentCommand& command);
    // A command is about to run: a window with an editor open makes what it holds a step.
    void openEditsWanted();

private:
    friend class DocumentCommand;
    // What the document reported: the clean state and the history follow it, unless the
    // stack itself made the change.
    void take(Document::HistoryEvent event, bool saved);
    // After the stack moved: the saved flag is its clean state.
    template <class Move>
    void drive(Move move);
    void updateActions();
    QAction* makeAction(QObject* parent, const char* name, const QKeySequence& key,
                        void (DocumentUndo::*slot)(), std::vector<QPointer<QAction>>& made);

    Document& document_;
    JobRunner& runner_;
    QUndoStack* stack_;
    bool driving_ = false;
    QMenu* menu_ = nullptr;
    std::vector<QPointer<QAction>> undoActions_;
    std::vector<QPointer<QAction>> redoActions_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentCommand::Parts)

} // namespace zarn
