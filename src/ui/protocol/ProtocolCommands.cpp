// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolCommands.h"

#include "core/document/Document.h"
#include "core/inspection/FilledCells.h"

#include <utility>

namespace zarn {

// Copies pages 1 to pageCount in order, so index i of the result holds page i + 1.
ProtocolPages copyPages(const TProtocol& p) {
    ProtocolPages pages;
    pages.reserve(static_cast<size_t>(p.pageCount()));
    for (int n = 1; n <= p.pageCount(); ++n)
        pages.push_back(p.copyPage(n));
    return pages;
}

// Empties the protocol from its last page down, then appends a clone of each page. The order
// matches `pages`, and `pages` itself stays intact, so the same snapshot can be put back at every
// undo or redo.
void putPages(TProtocol& p, const ProtocolPages& pages) {
    while (p.pageCount() > 0)
        p.removePage(p.pageCount());
    for (const auto& page : pages)
        p.insertPage(p.pageCount() + 1, page.clone());
}

namespace {

using Kind = ProtocolField::Kind;

// The value and picture before the change are read from the document when the step is made, so it
// has to be created before the field changes. For a cell it also records the table's size and its
// filled-cells record, which revert needs.
class FieldCommand : public ProtocolCommand {
public:
    FieldCommand(Document& document, const ProtocolField& f, std::string after, int run,
                 std::shared_ptr<const DecodedPicture> picture)
        : document_(document), field_(f), before_(fieldValue(document.protocol(), f)),
          after_(std::move(after)), beforePicture_(fieldPicture(document.protocol(), f)),
          afterPicture_(std::move(picture)), run_(run) {
        shown_.field = f;
        if (f.kind == Kind::Cell) {
            const TProtocol& p = document.protocol();
            const TStringGridAll2& t = p.measurementPage(p.entry(f.page))->table(f.table);
            rows_ = t.rowCount();
            cols_ = t.colCount();
            record_ = t.subText(FilledCells::SubText);
        }
    }
    // Check boxes and pictures return -1, which QUndoStack never merges, so each click or chosen
    // picture is its own step. Every other field shares id 1 and merges through mergeWith.
    int id() const override {
        return field_.kind == Kind::Check || field_.kind == Kind::Picture ? -1 : 1;
    }
    // Only steps of the same field in the same run merge. The oldest step keeps its own before
    // value and takes the newer after value. For example, typing "a" then "ab" in run 3 gives one
    // step from the old text to "ab".
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = dynamic_cast<const FieldCommand*>(other);
        if (!o || o->run_ != run_ || !(o->field_ == field_))
            return false;
        after_ = o->after_;
        return true;
    }

protected:
    void apply() override { setFieldValue(document_.protocol(), field_, after_, afterPicture_); }
    // Restores the old text and picture first. For a cell, the table's size and filled-cells
    // record are then restored too.
    void revert() override {
        TProtocol& p = document_.protocol();
        setFieldValue(p, field_, before_, beforePicture_);
        if (field_.kind != Kind::Cell)
            return;
        // A cell typed past the table's end grew it: it shrinks back, as it was.
        TMeasurementPage& page = *p.measurementPage(p.entry(field_.page));
        // The table is read through the const overload, and the mutable one is taken only when a
        // size must change.
        const TStringGridAll2& t = std::as_const(page).table(field_.table);
        if (t.rowCount() > rows_)
            page.table(field_.table).setRowCount(rows_);
        if (t.colCount() > cols_)
            page.table(field_.table).setColCount(cols_);
        // A filled cell that was typed over is filled again.
        page.setSubText(field_.table, FilledCells::SubText, record_);
    }

private:
    Document& document_;
    ProtocolField field_;
    std::string before_;
    std::string after_;
    std::shared_ptr<const DecodedPicture> beforePicture_;
    std::shared_ptr<const DecodedPicture> afterPicture_;
    int run_;
    int rows_ = 0;
    int cols_ = 0;
    std::string record_; // which cells a fill wrote, before
};

// A pages step works in one of two ways. Either it runs `change` on the live document once, or it
// is given the before and after snapshots ready-made.
class PagesCommand : public ProtocolCommand {
public:
    // The before snapshot is taken here, before `change` has run, since `change` only runs inside
    // apply.
    PagesCommand(Document& document, std::function<int()> change, int shownBefore)
        : document_(document), change_(std::move(change)), before_(copyPages(document.protocol())),
          shownBefore_(shownBefore) {}
    PagesCommand(Document& document, ProtocolPages before, ProtocolPages after, int shownBefore,
                 int shownAfter)
        : document_(document), before_(std::move(before)), after_(std::move(after)),
          shownBefore_(shownBefore), shownAfter_(shownAfter) {}

protected:
    // The first apply (the push) runs `change`, keeps the entry it returns and snapshots the
    // result. Clearing `change_` makes every redo put the snapshot back instead of changing the
    // pages a second time.
    void apply() override {
        if (change_) {
            shownAfter_ = change_();
            change_ = nullptr;
            after_ = copyPages(document_.protocol());
        } else {
            putPages(document_.protocol(), after_);
        }
        shown_.page = shownAfter_;
    }
    // Undo puts back the whole page list as it was and shows the entry that was shown before.
    void revert() override {
        putPages(document_.protocol(), before_);
        shown_.page = shownBefore_;
    }

private:
    Document& document_;
    std::function<int()> change_;
    ProtocolPages before_;
    ProtocolPages after_;
    int shownBefore_;
    int shownAfter_ = 0;
};

} // namespace

std::unique_ptr<DocumentCommand> fieldCommand(Document& document, const ProtocolField& f,
                                              std::string after, int run,
                                              std::shared_ptr<const DecodedPicture> picture) {
    return std::make_unique<FieldCommand>(document, f, std::move(after), run, std::move(picture));
}

std::unique_ptr<DocumentCommand> pagesCommand(Document& document, std::function<int()> change,
                                              int shownBefore) {
    return std::make_unique<PagesCommand>(document, std::move(change), shownBefore);
}

std::unique_ptr<DocumentCommand> pagesCommand(Document& document, ProtocolPages before,
                                              ProtocolPages after, int shownBefore,
                                              int shownAfter) {
    return std::make_unique<PagesCommand>(document, std::move(before), std::move(after),
                                          shownBefore, shownAfter);
}

} // namespace zarn
