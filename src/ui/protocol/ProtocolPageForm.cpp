// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolPageForm.h"

#include "core/document/Document.h"
#include "core/inspection/ProtocolTyping.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "print/FloorPlanPictures.h"
#include "ui/protocol/ProtocolTableModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zarn {

using Kind = ProtocolField::Kind;

// Looks up a key among the program's own texts and converts it for display.
QString protocolText(const Document& document, const char* key) {
    return toDisplay(ownKeyText(document.program().texts(), key));
}

// A page below 1 builds nothing, which formWidth relies on. Otherwise, a form entry gets a grid of
// captions and fields, and any other entry gets its two tables.
ProtocolPageForm::ProtocolPageForm(const Document& document, const std::vector<Finding>& findings,
                                   int page, QWidget* parent)
    : QWidget(parent), document_(document), findings_(findings), page_(page) {
    setObjectName(QStringLiteral("PageForm"));
    if (page_ < 1)
        return;
    const TProtocol& p = document_.protocol();
    const TPages& e = p.entry(page_);
    if (const TFormPage* form = p.formPage(e))
        buildFormPage(*form, e.kind);
    else
        buildMeasurementPage();
}

// A throwaway form for page 0 starts empty. A blank page of the kind then gives it the language's
// captions, and its size hint gives the width a page of that kind needs. Its edits read page 0 and
// so stay empty.
int ProtocolPageForm::formWidth(const Document& document, PageKind kind) {
    static const std::vector<Finding> none;
    ProtocolPageForm form(document, none, 0);
    // A blank page of the kind: the captions are the language's, as on every page shown.
    const TFormPage blank(0, 0, nullptr);
    form.buildFormPage(blank, kind);
    return form.sizeHint().width();
}

// Typing (textEdited, not setText) reports the new value through typedLineText, which works
// against the document's current value and code page. Leaving the edit emits fieldLeft, which ends
// a merge run. The edit is registered under (kind, number), with number 0 for the names.
QLineEdit* ProtocolPageForm::addLineEdit(const ProtocolField& f) {
    auto* edit = new QLineEdit(this);
    edit->setText(toDisplay(fieldValue(document_.protocol(), f)));
    edit->setObjectName(f.kind == Kind::Edit         ? QStringLiteral("Edit%1").arg(f.number)
                        : f.kind == Kind::ObjectName ? QStringLiteral("ObjectName")
                                                     : QStringLiteral("BlockName"));
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& typed) {
        emit fieldEdited(f, typedLineText(fromDisplay(typed), fieldValue(document_.protocol(), f),
                                          document_.codePage()));
    });
    connect(edit, &QLineEdit::editingFinished, this, &ProtocolPageForm::fieldLeft);
    fieldWidgets_[{static_cast<int>(f.kind), f.number}] = edit;
    return edit;
}

void ProtocolPageForm::buildFormPage(const TFormPage& page, PageKind kind) {
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    // Captions come from the templates of the kind; any kind other than object, block and
    // lightning rod takes the floor plan's.
    const ProtocolTemplateTexts& t = document_.protocol().templateTexts();
    const LabelCaptions* captions = kind == PageKind::Object         ? &t.object
                                    : kind == PageKind::Block        ? &t.block
                                    : kind == PageKind::LightningRod ? &t.lightningRod
                                                                     : &t.floorPlan;
    // The language in use gives the captions; a page read with others keeps its own as a
    // fallback.
    auto caption = [&](int label) -> QString {
        // Label 0 means a line has no caption.
        if (!label)
            return {};
        auto it = captions->find(label);
        if (it != captions->end())
            return toDisplay(it->second);
        auto own = page.labels().find(label);
        return own != page.labels().end() ? toDisplay(own->second) : QString();
    };
    int row = 0;
    // Captions are shown as plain text, so markup in a language file is not interpreted. A nonzero
    // key names the label "Label<key>".
    auto label = [this](const QString& text, QWidget* buddy, int key = 0) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        if (buddy)
            l->setBuddy(buddy);
        if (key)
            l->setObjectName(QStringLiteral("Label%1").arg(key));
        return l;
    };
    // The names of the nodes the page belongs to.
    QLineEdit* object = addLineEdit({Kind::ObjectName, page_});
    grid->addWidget(label(shown("ProtObjectName_20"), object), row, 0);
    grid->addWidget(object, row++, 1, 1, 2);
    if (kind != PageKind::Object) {
        QLineEdit* block = addLineEdit({Kind::BlockName, page_});
        grid->addWidget(label(shown("ProtBlockName_20"), block), row, 0);
        grid->addWidget(block, row++, 1, 1, 2);
    }
    for (const FormLine& line : formLayout(kind)) {
        switch (line.kind) {
        case FormLine::Kind::Title:
        case FormLine::Kind::Heading:
        // Titles, headings and signatures span all three columns. All but signatures are bold, and
        // titles are 1.2 times larger.
        case FormLine::Kind::Signature: {
            auto* l = label(caption(line.label), nullptr, line.label);
            QFont f = l->font();
            f.setBold(line.kind != FormLine::Kind::Signature);
            if (line.kind == FormLine::Kind::Title)
                f.setPointSizeF(f.pointSizeF() * 1.2);
            l->setFont(f);
            grid->addWidget(l, row++, 0, 1, 3);
            break;
        }
        // The caption goes in column 0, the edit in column 1 and an optional caption after it in
        // column 2.
        case FormLine::Kind::Edit: {
            QLineEdit* edit = addLineEdit({Kind::Edit, page_, line.edit});
            grid->addWidget(label(caption(line.label), edit, line.label), row, 0);
            grid->addWidget(edit, row, 1);
            if (line.after)
                grid->addWidget(label(caption(line.after), nullptr, line.after), row, 2);
            ++row;
            break;
        }
        case FormLine::Kind::Check: {
            auto* box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("Check%1").arg(line.check));
            // The box's state comes from `page`, not from the document, so formWidth's blank page
            // builds too.
            box->setChecked(page.check(line.check));
            const ProtocolField f{Kind::Check, page_, line.check};
            // clicked fires only on user action or click(), not setChecked, so refreshField causes
            // no step.
            connect(box, &QCheckBox::clicked, this,
                    [this, f](bool ticked) { emit fieldEdited(f, ticked ? "1" : "0"); });
            fieldWidgets_[{static_cast<int>(f.kind), f.number}] = box;
            auto* boxLine = new QHBoxLayout;
            if (line.edit) {
                // A count or a type that the box ticks.
                QLineEdit* edit = addLineEdit({Kind::Edit, page_, line.edit});
                boxLine->addWidget(box);
                boxLine->addWidget(label(caption(line.label), edit, line.label), 1);
                grid->addLayout(boxLine, row, 0);
                grid->addWidget(edit, row, 1);
            } else {
                // The caption beside the box wraps, as a check box's own text cannot: the
                // longest would make the page wider than the window. A click on it ticks.
                auto* l = label(caption(line.label), box, line.label);
                l->installEventFilter(this);
                box->setAccessibleName(l->text());
                boxLine->addWidget(box, 0, Qt::AlignTop);
                boxLine->addWidget(l, 1);
                grid->addLayout(boxLine, row, 0, 1, 3);
            }
            ++row;
            break;
        }
        }
    }
    // The floor plan's picture area is at least half the printed picture size; refreshField fills
    // it with the picture or a no-picture text.
    if (kind == PageKind::FloorPlan) {
        auto* choose = new QPushButton(shown("&ProtChoosePicture_30"), this);
        choose->setObjectName(QStringLiteral("ChoosePicture"));
        connect(choose, &QPushButton::clicked, this, &ProtocolPageForm::choosePictureClicked);
        grid->addWidget(choose, row++, 0);
        picture_ = new QLabel(this);
        picture_->setObjectName(QStringLiteral("Picture"));
        picture_->setFrameShape(QFrame::Box);
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setMinimumSize(TTlorisPage::PictureWidth / 2, TTlorisPage::PictureHeight / 2);
        grid->addWidget(picture_, row++, 0, 1, 3);
        refreshField({Kind::Picture, page_});
    }
    // The stretch below the last row keeps the lines at the top.
    grid->setRowStretch(row, 1);
}

void ProtocolPageForm::buildMeasurementPage() {
    auto* layout = new QVBoxLayout(this);
    auto* names = new QGridLayout;
    QLineEdit* object = addLineEdit({Kind::ObjectName, page_});
    auto* objectLab = new QLabel(shown("ProtObjectName_20"), this);
    objectLab->setBuddy(object);
    QLineEdit* block = addLineEdit({Kind::BlockName, page_});
    auto* blockLab = new QLabel(shown("ProtBlockName_20"), this);
    blockLab->setBuddy(block);
    names->addWidget(objectLab, 0, 0);
    names->addWidget(object, 0, 1);
    names->addWidget(blockLab, 1, 0);
    names->addWidget(block, 1, 1);
    layout->addLayout(names);
    for (int t = 0; t < 2; ++t) {
        // Each table's model forwards its cell edits as fieldEdited, the same path the form's
        // edits take.
        auto* model = new ProtocolTableModel(
            document_, findings_, page_, t,
            [this](const ProtocolField& f, const std::string& text) { emit fieldEdited(f, text); },
            this);
        auto* view = new QTableView(this);
        view->setObjectName(QStringLiteral("Table%1").arg(t + 1));
        view->setModel(model);
        view->setItemDelegate(new MarkerDelegate(view));
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // Any key starts editing a cell. Tab navigation is off, so Tab leaves the table instead of
        // moving between cells.
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        view->setTabKeyNavigation(false);
        // Table 1 gets at least 320 pixels and twice the stretch; table 2 gets at least 160.
        view->setMinimumHeight(t == 0 ? 320 : 160);
        layout->addWidget(view, t == 0 ? 2 : 1);
        models_[static_cast<size_t>(t)] = model;
        tables_[static_cast<size_t>(t)] = view;
    }
}

// Fields of other pages are ignored. For edits, the text is set only when it differs, so an edit
// that already shows the value keeps its cursor. setText emits no textEdited, so a refresh makes
// no step.
void ProtocolPageForm::refreshField(const ProtocolField& f) {
    if (f.page != page_)
        return;
    const TProtocol& p = document_.protocol();
    switch (f.kind) {
    case Kind::Cell:
        if (ProtocolTableModel* m = models_.at(static_cast<size_t>(f.table)))
            m->sync();
        break;
    case Kind::Picture: {
        if (!picture_)
            break;
        // Only a picture decoded by Qt can be shown. Any other picture, a null image or none at
        // all gives the no-picture text, with the file name beneath when there is one.
        const auto decoded = std::dynamic_pointer_cast<const QtDecodedPicture>(fieldPicture(p, f));
        const std::string file = fieldValue(p, f);
        if (decoded && !decoded->image().isNull()) {
            // The image is scaled to fit the printed picture size, keeping its aspect ratio.
            const QSize room(TTlorisPage::PictureWidth, TTlorisPage::PictureHeight);
            picture_->setPixmap(QPixmap::fromImage(
                decoded->image().scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            picture_->setPixmap({});
            picture_->setText(file.empty() ? shown("ProtNoPicture_30")
                                           : shown("ProtNoPicture_30") + QLatin1Char('\n') +
                                                 QFile::decodeName(file.c_str()));
        }
        picture_->setToolTip(QFile::decodeName(file.c_str()));
        break;
    }
    case Kind::Check:
        if (auto it = fieldWidgets_.find({static_cast<int>(f.kind), f.number});
            it != fieldWidgets_.end())
            static_cast<QCheckBox*>(it->second)->setChecked(fieldValue(p, f) == "1");
        break;
    default:
        if (auto it = fieldWidgets_.find({static_cast<int>(f.kind), f.number});
            it != fieldWidgets_.end()) {
            auto* edit = static_cast<QLineEdit*>(it->second);
            const QString now = toDisplay(fieldValue(p, f));
            if (edit->text() != now)
                edit->setText(now);
        }
        break;
    }
}

// Each table model is resynced, which redraws its markers; on a form page both are null and
// skipped.
void ProtocolPageForm::markFindings() {
    for (ProtocolTableModel* m : models_)
        if (m)
            m->sync();
}

void ProtocolPageForm::showCell(int table, int row, int column) {
    // A finding on a form field names the edit by its number in `column`, and that edit gets the
    // focus.
    if (table == Finding::FormField) {
        if (auto it = fieldWidgets_.find({static_cast<int>(Kind::Edit), column});
            it != fieldWidgets_.end())
            it->second->setFocus();
        return;
    }
    const size_t t = static_cast<size_t>(table);
    if (t >= tables_.size() || !tables_[t])
        return;
    // Rows come as the file stores them, with data from 2, so row 2 is model row 0. A table index
    // outside the tables is ignored.
    const QModelIndex index = models_[t]->index(row - 2, column);
    tables_[t]->setCurrentIndex(index);
    tables_[t]->scrollTo(index);
    tables_[t]->setFocus();
}

// A click on a box's caption ticks the box. Ctrl+Z and Ctrl+Shift+Z are the window's undo and
// redo also while an edit has the focus, since every edit is a step of the one undo history.
bool ProtocolPageForm::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release inside a label whose buddy is a check box counts, so a press
    // dragged off the label does not tick. click() emits clicked and therefore fieldEdited.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* l = qobject_cast<QLabel*>(watched);
        auto* box = l ? qobject_cast<QCheckBox*>(l->buddy()) : nullptr;
        if (box && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            l->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            box->setFocus(Qt::MouseFocusReason);
            box->click();
            return true;
        }
    }
    // A line edit would otherwise claim Ctrl+Z for its own undo. Emitting fieldLeft first closes
    // the typing run, so the window's undo takes the whole step. Ignoring the event and returning
    // true lets the shortcut reach the window.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
        const QKeyCombination combo = static_cast<QKeyEvent*>(event)->keyCombination();
        if (combo == QKeyCombination(Qt::CTRL | Qt::Key_Z) ||
            combo == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)) {
            emit fieldLeft();
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zarn
