// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DocumentUndo.h"

#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "ui/JobRunner.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QUndoStack>

namespace zarn {

// QUndoStack::push calls redo, so pushing a command also applies it and reports the edit.
void DocumentCommand::redo() {
    apply();
    if (history_)
        emit history_->edited(*this);
}

void DocumentCommand::undo() {
    revert();
    if (history_)
        emit history_->edited(*this);
}

// A document that starts unsaved gets no clean index, so no undo position counts as saved until a
// save.
DocumentUndo::DocumentUndo(Document& document, JobRunner& runner, QObject* parent)
    : QObject(parent), document_(document), runner_(runner), stack_(new QUndoStack(this)) {
    if (!document_.saved())
        stack_->resetClean();
    // The document may report from the worker thread; such events are queued to this object's
    // thread.
    document_.setHistoryHandler([this](Document::HistoryEvent event, bool saved) {
        if (QThread::currentThread() == thread())
            take(event, saved);
        else
            QMetaObject::invokeMethod(
                this, [this, event, saved] { take(event, saved); }, Qt::QueuedConnection);
    });
    connect(stack_, &QUndoStack::indexChanged, this, &DocumentUndo::updateActions);
    connect(stack_, &QUndoStack::cleanChanged, this, &DocumentUndo::updateActions);
    connect(&runner_, &JobRunner::busyChanged, this, &DocumentUndo::updateActions);
}

DocumentUndo::~DocumentUndo() {
    // The handler goes first, and driving_ makes take ignore anything raised while the steps are
    // cleared.
    document_.setHistoryHandler(nullptr);
    // The steps go while the document they refer to is still there.
    driving_ = true;
    stack_->clear();
}

void DocumentUndo::take(Document::HistoryEvent event, bool saved) {
    // Changes made by drive itself are ignored, because the stack already accounts for them.
    if (driving_)
        return;
    // A replaced document invalidates every step, so the history is emptied.
    if (event == Document::HistoryEvent::Replaced)
        stack_->clear();
    // A save makes the current index clean. An outside change while clean drops the clean index,
    // because no step leads back to that state.
    if (saved)
        stack_->setClean();
    else if (stack_->isClean())
        stack_->resetClean();
}

template <class Move>
void DocumentUndo::drive(Move move) {
    driving_ = true;
    // The guard lowers driving_ even if the move throws; setSaved is then skipped.
    struct Done {
        DocumentUndo& history;
        ~Done() { history.driving_ = false; }
    } done{*this};
    move();
    driving_ = false;
    // The document is saved exactly when the stack is at its clean index. Saved at index 2, undo
    // to 1 marks it unsaved, and redo back to 2 marks it saved again.
    document_.setSaved(stack_->isClean());
}

void DocumentUndo::push(std::unique_ptr<DocumentCommand> command) {
    // Set before push, because push calls redo, which reports through history_.
    command->history_ = this;
    drive([&] { stack_->push(command.release()); });
}

void DocumentUndo::undo() {
    if (canUndo())
        drive([this] { stack_->undo(); });
}

void DocumentUndo::redo() {
    if (canRedo())
        drive([this] { stack_->redo(); });
}

bool DocumentUndo::canUndo() const {
    // Both undo and redo are refused while a job runs, so steps never change the document under a
    // worker.
    return !runner_.busy() && stack_->canUndo();
}

bool DocumentUndo::canRedo() const {
    return !runner_.busy() && stack_->canRedo();
}

int DocumentUndo::count() const {
    return stack_->count();
}

int DocumentUndo::index() const {
    return stack_->index();
}

bool DocumentUndo::isClean() const {
    return stack_->isClean();
}

void DocumentUndo::bindCommand(QAction* action, QObject* context, std::function<void()> command) {
    // Open editors are committed first, so a cell still being typed becomes a step before the
    // command runs.
    connect(action, &QAction::triggered, context, [this, command = std::move(command)] {
        commitOpenEdits();
        command();
    });
}

void DocumentUndo::commitOpenEdits() {
    // While a job runs the editors are disabled and the commands refused.
    if (!runner_.busy())
        emit openEditsWanted();
}

void DocumentUndo::commitOpenEditor(QAbstractItemView& view) {
    // An editor opens on the current cell, by a key or a click.
    const QModelIndex index = view.currentIndex();
    QWidget* editor = index.isValid() ? view.indexWidget(index) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
    // The editor's value is written to the model before the editor closes; NoHint keeps the
    // current cell where it is.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QAction* DocumentUndo::makeUndoAction(QObject* parent) {
    return makeAction(parent, "Undo1", QKeySequence(Qt::CTRL | Qt::Key_Z), &DocumentUndo::undo,
                      undoActions_);
}

QAction* DocumentUndo::makeRedoAction(QObject* parent) {
    return makeAction(parent, "Redo1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                      &DocumentUndo::redo, redoActions_);
}

QAction* DocumentUndo::makeAction(QObject* parent, const char* name, const QKeySequence& key,
                                  void (DocumentUndo::*slot)(),
                                  std::vector<QPointer<QAction>>& made) {
    auto* a = new QAction(parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    // A cell still being typed is a step first, which Undo then takes back.
    bindCommand(a, this, [this, slot] { (this->*slot)(); });
    // Guarded pointers: an action deleted along with its parent becomes null and is skipped in
    // later loops.
    made.emplace_back(a);
    // A new action gets its text and enabled state at once, not only at the next change.
    applyTexts();
    updateActions();
    return a;
}

QMenu* DocumentUndo::addEditMenu(QMenuBar* bar) {
    // The Edit menu is no part of the language file's menu plan.
    menu_ = bar->addMenu(QString());
    menu_->setObjectName(QStringLiteral("Edit1"));
    menu_->addAction(makeUndoAction(menu_));
    menu_->addAction(makeRedoAction(menu_));
    applyTexts();
    return menu_;
}

void DocumentUndo::applyTexts() {
    const TLStr& texts = document_.program().texts();
    if (menu_)
        menu_->setTitle(toDisplay(ownKeyText(texts, "&Edit_20")));
    // The same loop serves both lists; only the text key differs.
    for (auto* list : {&undoActions_, &redoActions_}) {
        const QString text =
            toDisplay(ownKeyText(texts, list == &undoActions_ ? "&Undo_20" : "&Redo_20"));
        for (const QPointer<QAction>& a : *list)
            if (a)
                a->setText(text);
    }
}

void DocumentUndo::updateActions() {
    const bool undo = canUndo();
    const bool redo = canRedo();
    for (const QPointer<QAction>& a : undoActions_)
        if (a)
            a->setEnabled(undo);
    for (const QPointer<QAction>& a : redoActions_)
        if (a)
            a->setEnabled(redo);
}

} // namespace zarn
