// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProtocolWindow.h"

#include "core/base/TextRoutines.h"
#include "core/document/Document.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/ProtocolDefaults.h"
#include "core/inspection/ProtocolForms.h"
#include "core/inspection/ProtocolTyping.h"
#include "core/lang/LanguageKeys.h"
#include "core/structfile/StructFile.h"
#include "print/DisplayText.h"
#include "print/FloorPlanPictures.h"
#include "ui/JobRunner.h"
#include "ui/ToolbarGlyphs.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <ctime>
#include <functional>
#include <utility>

namespace zarn {

namespace {

using Field = ProtocolWindow::Field;

// A cell's text as a table shows it: its line breaks (CR) as new lines.
QString cellShown(std::string_view bytes) {
    QString s = toDisplay(bytes);
    // The replacement touches only the shown string; an edited text goes back into the document
    // through typedCellText in setData, together with the stored value.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// A role past Qt::UserRole through which MarkerDelegate asks the model for a finding's marker
// text.
constexpr int MarkerRole = Qt::UserRole + 1;

} // namespace

// --- a measurement table ------------------------------------------------------------------

// One table of a measurement page: the data rows from row 2 and one empty row after them that
// takes a new row; the heading and unit rows are the fixed header.
class ProtocolTableModel : public QAbstractTableModel {
public:
    // Row and column counts are taken once here; later changes to the table reach the view only
    // through sync().
    ProtocolTableModel(ProtocolWindow& window, int page, int table, QObject* parent)
        : QAbstractTableModel(parent), window_(window), page_(page), table_(table) {
        rows_ = wantedRows();
        cols_ = grid().colCount();
    }

    // No reference into the protocol is kept: the table is looked up by page number and table
    // index at every call, so it reads whatever the protocol holds at that moment.
    const TStringGridAll2& grid() const {
        const TProtocol& p = window_.document_.protocol();
        return std::as_const(*p.measurementPage(p.entry(page_))).table(table_);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The model is flat: only the invisible root has rows and columns.
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : cols_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Grid rows 0 and 1 are the heading and unit shown in the header, so model row 0 is grid
        // row 2; e.g. view row 3 reads grid row 5.
        const int row = index.row() + 2;
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // The edit role gives the same text as the display role, line breaks included, so an
            // editor starts from the stored cell.
            return cellShown(grid().cell(col, row));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::BackgroundRole:
        case Qt::ToolTipRole:
        case MarkerRole:
            // Findings carry grid rows, which is why the offset row is passed here and not
            // index.row().
            if (const Finding* f = finding(row, col)) {
                if (role == Qt::ToolTipRole)
                    return toDisplay(f->message);
                if (role == MarkerRole)
                    return toDisplay(f->marker);
                // Cells not evaluated are yellow; findings of any other kind are red, the same
                // colours the findings dialog uses.
                return f->kind == FindingKind::NotEvaluated ? QColor(255, 236, 160)
                                                            : QColor(255, 190, 190);
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // The vertical header counts the data rows from 1, not the grid rows.
        if (orientation == Qt::Vertical)
            return section + 1;
        // The column heading is grid row 0, with the unit of row 1 on a second line when the unit
        // is not empty.
        QString heading = cellShown(grid().cell(section, 0));
        const QString unit = cellShown(grid().cell(section, 1));
        if (!unit.isEmpty())
            heading += QLatin1Char('\n') + unit;
        return heading;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Every cell can be edited, the trailing empty row too; typing there writes a row past the
        // table's end and so grows it.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

    bool setData(const QModelIndex& index, const QVariant& v, int role) override {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        // The field addresses the grid row, two past the model row, and number 0, since a cell is
        // found by table, row and column.
        const Field f{Field::Kind::Cell, page_, 0, table_, index.row() + 2, index.column()};
        // setValueByUser drops a text equal to the stored one, so no undo step is made for it, yet
        // true is returned in both cases.
        window_.setValueByUser(f, typedCellText(fromDisplay(v.toString()), window_.value(f),
                                                window_.document_.codePage()));
        return true;
    }

    // Follows the table after a change: rows and columns added or dropped, every cell shown
    // again.
    void sync() {
        // Rows and columns are counted again from the table and the difference is reported with
        // begin/end insert or remove, so the view keeps its current index; e.g. a grid of 5 rows
        // shows 4, and typing into the trailing row grows it to 6, inserting model row 4.
        const int rows = wantedRows();
        if (rows > rows_) {
            beginInsertRows({}, rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows({}, rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        const int cols = grid().colCount();
        if (cols > cols_) {
            beginInsertColumns({}, cols_, cols - 1);
            cols_ = cols;
            endInsertColumns();
        } else if (cols < cols_) {
            beginRemoveColumns({}, cols, cols_ - 1);
            cols_ = cols;
            endRemoveColumns();
        }
        // Every cell is reported changed, since values and finding markers can change anywhere in
        // the table; an empty model reports none.
        if (rows_ > 0 && cols_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    }

private:
    // Grid rows less the two header rows, at least 0, plus the empty row for new data; a grid of
    // 0, 1 or 2 rows gives 1, one of 7 rows gives 6.
    int wantedRows() const { return std::max(grid().rowCount() - 2, 0) + 1; }
    // A linear search of the window's findings; the first one for this page, table, grid row and
    // column is used.
    const Finding* finding(int row, int col) const {
        for (const Finding& f : window_.findings_)
            if (f.page == page_ && f.table == table_ && f.row == row && f.column == col)
                return &f;
        return nullptr;
    }

    ProtocolWindow& window_;
    int page_;
    int table_;
    // The counts the view was last told, compared with the table again by sync().
    int rows_ = 0;
    int cols_ = 0;
};

namespace {

// Shows a check's text marker after the cell's text; the editor gets the text alone.
class MarkerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The marker is added to the painted text only; an editor reads the model's edit role and so
    // starts without it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString marker = index.data(MarkerRole).toString();
        if (!marker.isEmpty())
            option->text += QStringLiteral(" ") + marker;
    }
};

} // namespace

// --- undo steps ---------------------------------------------------------------------------

// One field set to a value. Typing into one field is one step until the user leaves it.
class ProtocolWindow::FieldCommand : public QUndoCommand {
public:
    // before_ is read here, before the stack's push calls redo, so it holds the field's value
    // prior to the change.
    FieldCommand(ProtocolWindow& window, const Field& f, std::string after, int run)
        : window_(window), field_(f), before_(window.value(f)), after_(std::move(after)),
          run_(run) {
        // For a cell the table's size before the edit is kept, so undo can take away rows or
        // columns the edit added.
        if (f.kind == Field::Kind::Cell) {
            const TProtocol& p = window.document_.protocol();
            const auto& t = std::as_const(*p.measurementPage(p.entry(f.page))).table(f.table);
            rows_ = t.rowCount();
            cols_ = t.colCount();
        }
    }
    // Every redo, the first one run by push included, writes through setValue, which marks the
    // document unsaved, refreshes the field and rechecks.
    void redo() override { window_.setValue(field_, after_); }
    void undo() override {
        // setValue refreshes the field before the table is shrunk, so refreshField runs again
        // below to show the shrunk table.
        window_.setValue(field_, before_);
        if (field_.kind != Field::Kind::Cell)
            return;
        // A cell typed past the table's end grew it: it shrinks back, as it was.
        TProtocol& p = window_.document_.protocol();
        TMeasurementPage& page = *p.measurementPage(p.entry(field_.page));
        const auto& t = std::as_const(page).table(field_.table);
        // Only growth is undone: a table no larger than recorded is left as it is.
        if (t.rowCount() > rows_)
            page.table(field_.table).setRowCount(rows_);
        if (t.colCount() > cols_)
            page.table(field_.table).setColCount(cols_);
        window_.refreshField(field_);
    }
    int id() const override {
        // QUndoStack never merges commands whose id is -1, so each tick of a box and each chosen
        // picture is its own step; every other field kind shares id 1 and is merged by mergeWith.
        return field_.kind == Field::Kind::Check || field_.kind == Field::Kind::Picture ? -1 : 1;
    }
    bool mergeWith(const QUndoCommand* other) override {
        // The stack only offers a command with the same id; PagesCommand keeps the default id -1,
        // so the other command here is a FieldCommand.
        const auto* o = static_cast<const FieldCommand*>(other);
        const Field& a = field_;
        const Field& b = o->field_;
        // Commands merge only within one typing run and for the same field; e.g. typing "1" then
        // "2" into Edit3 makes two commands of one run, kept as one step from the value before "1"
        // to "12".
        if (o->run_ != run_ || a.kind != b.kind || a.page != b.page || a.number != b.number ||
            a.table != b.table || a.row != b.row || a.column != b.column)
            return false;
        // before_ and the recorded table size stay those of the first command, so a single undo
        // returns to the state before the whole run.
        after_ = o->after_;
        return true;
    }

private:
    ProtocolWindow& window_;
    Field field_;
    std::string before_;
    std::string after_;
    int run_;
    int rows_ = 0;
    int cols_ = 0;
};

// A change of the pages themselves (added, removed, moved, filled): the pages before and after
// it, put back whole.
class ProtocolWindow::PagesCommand : public QUndoCommand {
public:
    // `change` makes the change and gives the entry to show afterwards; it runs on the first
    // redo only.
    PagesCommand(ProtocolWindow& window, std::function<int()> change)
        : window_(window), change_(std::move(change)), before_(window.snapshot()),
          shownBefore_(window.currentPage()) {}
    // A change already made (Fill from Results) from the pages `before`.
    PagesCommand(ProtocolWindow& window, std::vector<TProtocol::DetachedPage> before,
                 int shownBefore, int shownAfter)
        : window_(window), before_(std::move(before)), shownBefore_(shownBefore),
          shownAfter_(shownAfter) {}
    // The stack calls redo on push: that first call makes the change and copies the pages
    // afterwards; every later redo puts those copies back whole.
    void redo() override {
        if (first_) {
            first_ = false;
            // A command made for a change already done has no change_, so its first redo only
            // copies the pages as they now are and keeps shownAfter_ as given.
            if (change_)
                shownAfter_ = change_();
            // Dropped once run, so what the function captured is not held by the stack.
            change_ = nullptr;
            after_ = window_.snapshot();
        } else {
            window_.restore(after_);
        }
        // pagesChanged marks the document unsaved, recomputes findings while they are shown, and
        // rebuilds the directory and the page.
        window_.pagesChanged(shownAfter_);
    }
    void undo() override {
        // Undo replaces every page with the copies taken when the command was made.
        window_.restore(before_);
        window_.pagesChanged(shownBefore_);
    }

private:
    ProtocolWindow& window_;
    std::function<int()> change_;
    std::vector<TProtocol::DetachedPage> before_;
    std::vector<TProtocol::DetachedPage> after_;
    int shownBefore_;
    int shownAfter_ = 0;
    bool first_ = true;
};

// --- the window ---------------------------------------------------------------------------

ProtocolWindow::ProtocolWindow(Document& document, JobRunner& runner, QWidget* parent)
    : QMainWindow(parent), document_(document), runner_(runner) {
    setObjectName(QStringLiteral("ProtocolWindow"));
    setWindowFlag(Qt::Window);
    // One stack holds both field steps and page steps, so Ctrl+Z undoes them in the order they
    // were made.
    undo_ = new QUndoStack(this);

    ProtocolMenu = menuBar()->addMenu(QString());
    ProtocolMenu->setObjectName(QStringLiteral("ProtocolMenu"));
    AddPageMenu = ProtocolMenu->addMenu(QString());
    AddPageMenu->setObjectName(QStringLiteral("AddPageMenu"));
    // Kinds run from 1 to 6, stored in AddPage at kind - 1; addPageOfKind rejects any other
    // number.
    for (int kind = 1; kind <= 6; ++kind) {
        QAction* a = AddPageMenu->addAction(QString());
        a->setObjectName(QStringLiteral("AddPage%1").arg(kind));
        connect(a, &QAction::triggered, this, [this, kind] { addPageOfKind(kind); });
        AddPage[static_cast<size_t>(kind - 1)] = a;
    }
    // Adds a named action to a menu and connects it to a slot of this window.
    auto command = [this](QMenu* menu, const char* name, void (ProtocolWindow::*slot)()) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    RemovePage1 = command(ProtocolMenu, "RemovePage1", &ProtocolWindow::RemovePage1Click);
    MoveUp1 = command(ProtocolMenu, "MoveUp1", &ProtocolWindow::MoveUp1Click);
    MoveDown1 = command(ProtocolMenu, "MoveDown1", &ProtocolWindow::MoveDown1Click);
    // The page commands' keys work in the directory alone: in a field or a cell editor Del and
    // Ctrl+Del delete text, and Alt+Shift+arrows belong to many window managers.
    RemovePage1->setShortcut(QKeySequence(Qt::Key_Delete));
    MoveUp1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    MoveDown1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    for (QAction* a : {RemovePage1, MoveUp1, MoveDown1})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ProtocolMenu->addSeparator();
    FillFromResults1 = ProtocolMenu->addAction(QString());
    FillFromResults1->setObjectName(QStringLiteral("FillFromResults1"));
    connect(FillFromResults1, &QAction::triggered, this, &ProtocolWindow::FillFromResults1Click);
    Findings1 = command(ProtocolMenu, "Findings1", &ProtocolWindow::Findings1Click);
    ProtocolMenu->addSeparator();
    // The print actions are inserted before this separator, so they sit between the two
    // separators, with Close after them.
    PrintSection = ProtocolMenu->addSeparator();
    PrintSection->setObjectName(QStringLiteral("PrintSection"));
    const auto printCommand = [this](const char* name, ProtocolPrint what) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        ProtocolMenu->insertAction(PrintSection, a);
        // The window prints nothing itself: each print action only emits printRequested with the
        // kind asked for.
        connect(a, &QAction::triggered, this, [this, what] { emit printRequested(what); });
        return a;
    };
    PreviewProtocol1 = printCommand("PreviewProtocol1", ProtocolPrint::Preview);
    PrintProtocol1 = printCommand("PrintProtocol1", ProtocolPrint::Print);
    SaveProtocolPdf1 = printCommand("SaveProtocolPdf1", ProtocolPrint::SavePdf);
    PrintInspectionReport1 =
        printCommand("PrintInspectionReport1", ProtocolPrint::InspectionReport);
    PrintProtocol1->setShortcut(QKeySequence::Print);
    Close1 = ProtocolMenu->addAction(QString());
    Close1->setObjectName(QStringLiteral("Close1"));
    Close1->setShortcut(QKeySequence::Close);
    connect(Close1, &QAction::triggered, this, &QWidget::close);

    EditMenu = menuBar()->addMenu(QString());
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    // The stack's own actions follow canUndo and canRedo; updateCommands also turns them off while
    // a job runs.
    Undo1 = undo_->createUndoAction(this);
    Undo1->setObjectName(QStringLiteral("Undo1"));
    // eventFilter keeps these same keys from a focused line edit, so they reach these actions.
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = undo_->createRedoAction(this);
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EditMenu->addAction(Undo1);
    EditMenu->addAction(Redo1);

    ToolBar = addToolBar(QString());
    ToolBar->setObjectName(QStringLiteral("ProtocolToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addAction(AddPageMenu->menuAction());
    ToolBar->addAction(RemovePage1);
    ToolBar->addAction(MoveUp1);
    ToolBar->addAction(MoveDown1);
    ToolBar->addSeparator();
    ToolBar->addAction(FillFromResults1);
    ToolBar->addAction(Findings1);
    ToolBar->addSeparator();
    ToolBar->addAction(PreviewProtocol1);
    ToolBar->addAction(PrintProtocol1);
    ToolBar->addAction(PrintInspectionReport1);
    ToolBar->addSeparator();
    // The menu's own action is triggered by clicking the toolbar button, not by choosing one of
    // the menu's entries.
    connect(AddPageMenu->menuAction(), &QAction::triggered, this, [this] {
        // The button itself adds a page of the kind shown, or an object page.
        const int n = currentPage();
        // With no page shown n is 0, and an object page, kind 1, is added.
        addPageOfKind(n ? static_cast<int>(document_.protocol().entry(n).kind) : 1);
    });

    splitter_ = new QSplitter(Qt::Horizontal, this);
    Directory = new QListWidget(splitter_);
    Directory->setObjectName(QStringLiteral("Directory"));
    Directory->setUniformItemSizes(true);
    // A line too long for the directory keeps its end, the names that tell blocks apart.
    Directory->setTextElideMode(Qt::ElideMiddle);
    // The actions belong to the directory as well, so their widget-with-children shortcuts fire
    // while it has the focus.
    Directory->addActions({RemovePage1, MoveUp1, MoveDown1});
    PageArea = new QScrollArea(splitter_);
    PageArea->setObjectName(QStringLiteral("PageArea"));
    PageArea->setWidgetResizable(true);
    // The page area gets stretch factor 3, so a resize of the window goes mostly to it.
    splitter_->setStretchFactor(1, 3);
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);
    // Once the user drags the handle, fitDirectory leaves the directory's width alone.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { directorySized_ = true; });
    connect(Directory, &QListWidget::currentRowChanged, this, [this](int row) {
        // building_ is set while the directory is filled or its row set by code, so only a row the
        // user picks shows a page here.
        if (!building_)
            showPage(row + 1);
    });
    // Every push, undo or redo moves the stack's index, so the commands' enabled states follow
    // each step.
    connect(undo_, &QUndoStack::indexChanged, this, [this] { updateCommands(); });
    connect(&runner_, &JobRunner::busyChanged, this, &ProtocolWindow::busyChanged);

    applyTexts();
    fillDirectory();
    // Entry 1 when there are pages, else 0, meaning no page.
    showPage(document_.protocol().pageCount() ? 1 : 0);
    resize(1000, 720);
}

ProtocolWindow::~ProtocolWindow() {
    // Children are deleted after this class is gone, and what they signal or filter while they
    // go must not reach it: the undo stack and the directory are cut off, and the page with its
    // fields (focus-out, editing finished) goes first, while this window can still hear it.
    undo_->disconnect(this);
    Directory->disconnect(this);
    delete takeCentralWidget();
}

// The first time it shows, the window goes beside the main window, on the side with room for
// it within the screen, narrower when it must; over it only when neither side has room.
void ProtocolWindow::showEvent(QShowEvent* event) {
    // Placing and the first fit of the directory happen on the first show only; later shows keep
    // the window where it was.
    if (!placed_) {
        placed_ = true;
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
            main && main->isVisible())
            placeBeside(*main);
        // fitDirectory waits for placed_, so the directory gets its first width here, after the
        // window's size is settled.
        fitDirectory();
    }
    QMainWindow::showEvent(event);
}

void ProtocolWindow::placeBeside(const QWidget& main) {
    const QRect screen = main.screen()->availableGeometry();
    const QRect mainFrame = main.frameGeometry();
    // This window is not framed yet: its frame will be as wide as the main window's.
    const QMargins frame(
        main.geometry().left() - mainFrame.left(), main.geometry().top() - mainFrame.top(),
        mainFrame.right() - main.geometry().right(), mainFrame.bottom() - main.geometry().bottom());
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // The free width on each side of the main window within the screen's available area.
    const int right = screen.right() - mainFrame.right();
    const int left = mainFrame.left() - screen.left();
    const int room = std::max(left, right);
    // Narrower than half its width, the window is no use beside the main window.
    const int least = std::max(minimumSizeHint().width(), this->width() / 2) + frameWidth;
    // With too little room on both sides the window keeps its size and the position it would get
    // anyway.
    if (room < least)
        return;
    // E.g. room of 700 and a framed width of 1010: the window is made 700 wide with its frame, 690
    // inside it.
    const int width = std::min(this->width() + frameWidth, room);
    const int height = std::min(this->height() + frameHeight, screen.height());
    resize(width - frameWidth, height - frameHeight);
    // The right side is used when it holds the whole framed width, else the window goes left of
    // the main window.
    const int x = right >= width ? mainFrame.right() + 1 : mainFrame.left() - width;
    // The top lines up with the main window's, moved up when the bottom would leave the screen,
    // and never above the screen's top.
    const int y = std::clamp(mainFrame.top(), screen.top(), screen.bottom() + 1 - height);
    move(x, y);
}

// The text for a key in the program's current language.
std::string ProtocolWindow::text(const char* key) const {
    return ownKeyText(document_.program().texts(), key);
}

// The same text converted for display with toDisplay.
QString ProtocolWindow::shown(const char* key) const {
    return toDisplay(text(key));
}

void ProtocolWindow::applyTexts() {
    setWindowTitle(shown("ProtCaption_30"));
    ProtocolMenu->setTitle(shown("&ProtMenu_20"));
    AddPageMenu->setTitle(shown("&ProtAddPage_30"));
    // The & in these texts marks a menu entry's accelerator.
    static constexpr std::array<const char*, 6> kinds = {"&ProtKind1_30", "&ProtKind2_30",
                                                         "&ProtKind3_30", "&ProtKind4_30",
                                                         "&ProtKind5_30", "&ProtKind6_30"};
    for (size_t k = 0; k < kinds.size(); ++k)
        AddPage[k]->setText(shown(kinds[k]));
    RemovePage1->setText(shown("&ProtRemovePage_30"));
    MoveUp1->setText(shown("&ProtMoveUp_30"));
    MoveDown1->setText(shown("&ProtMoveDown_30"));
    FillFromResults1->setText(shown("&ProtFill_30"));
    Findings1->setText(shown("&ProtFindings_30"));
    PrintProtocol1->setText(shown("&ProtPrint_30"));
    PreviewProtocol1->setText(shown("&ProtPreview_30"));
    SaveProtocolPdf1->setText(shown("&ProtSavePdf_30"));
    PrintInspectionReport1->setText(shown("&ProtPrintReport_30"));
    Close1->setText(shown("&ProtClose_20"));
    EditMenu->setTitle(shown("&Edit_20"));
    Undo1->setText(shown("&Undo_20"));
    Redo1->setText(shown("&Redo_20"));
    // The toolbar's title, shown where tool bars are listed, is the menu's title.
    ToolBar->setWindowTitle(shown("&ProtMenu_20"));
    // Directory lines carry the kinds' names, so they are rebuilt in the new language; skipped
    // while the directory is being built and before it exists.
    if (!building_ && Directory) {
        fillDirectory();
        showPage(shownPage_);
    }
    // The fill status is written again only while it is still on the status bar.
    if (lastFill_ && !statusBar()->currentMessage().isEmpty())
        showFillStatus();
}

QString ProtocolWindow::entryText(int n) const {
    static constexpr std::array<const char*, 6> kinds = {"&ProtKind1_30", "&ProtKind2_30",
                                                         "&ProtKind3_30", "&ProtKind4_30",
                                                         "&ProtKind5_30", "&ProtKind6_30"};
    const TProtocol& p = document_.protocol();
    const TPages& e = p.entry(n);
    // Entry kinds are 1 to 6; kinds.at throws for any other value.
    QString kind = shown(kinds.at(static_cast<size_t>(e.kind) - 1));
    // The accelerator mark is dropped, since the directory is no menu.
    kind.remove(QLatin1Char('&'));
    std::string object, block;
    // A form page holds its names itself; a measurement page holds them in table 0.
    if (const TFormPage* f = p.formPage(e)) {
        object = f->objectName;
        block = f->blockName;
    } else if (const TMeasurementPage* m = p.measurementPage(e)) {
        object = m->table(0).objectName;
        block = m->table(0).blockName;
    }
    // E.g. entry 3 with e.index 2, object "Hall" and block "East" reads "3. <kind> 2 – Hall /
    // East".
    QString line = QStringLiteral("%1. %2 %3").arg(n).arg(kind).arg(e.index);
    QStringList names;
    // Empty names are left out; with neither name set the line has no dash.
    for (const std::string* name : {&object, &block})
        if (!name->empty())
            names << toDisplay(*name);
    if (!names.isEmpty())
        line += QStringLiteral(" \u2013 ") + names.join(QStringLiteral(" / "));
    return line;
}

void ProtocolWindow::fillDirectory() {
    // While building_ is set, clearing and adding rows does not show a page through
    // currentRowChanged.
    building_ = true;
    Directory->clear();
    const int count = document_.protocol().pageCount();
    QStringList lines;
    lines.reserve(count);
    for (int n = 1; n <= count; ++n)
        lines << entryText(n);
    Directory->addItems(lines);
    // The whole line also when the directory is too narrow for it.
    for (int row = 0; row < count; ++row)
        Directory->item(row)->setToolTip(lines[row]);
    building_ = false;
    // The new lines may need another width.
    fitDirectory();
}

// The directory as wide as its longest line, from three tenths to two fifths of the window,
// until the user sets the width himself. It grows and shrinks in steps, not with every letter
// typed into a name.
void ProtocolWindow::fitDirectory() {
    // The width both panes share, without the handle.
    const int total = splitter_->width() - splitter_->handleWidth();
    // Nothing is fitted once the user has sized the directory, before the first show, or while the
    // splitter has no width yet.
    if (directorySized_ || !placed_ || total <= 0)
        return;
    const QFontMetrics metrics(Directory->font());
    int widest = 0;
    for (int row = 0; row < Directory->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Directory->item(row)->text()));
    // Room beside the text: both frame edges, a vertical scroll bar and four average letters.
    const int chrome = 2 * Directory->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Directory) +
                       4 * metrics.averageCharWidth();
    const int step = 6 * metrics.averageCharWidth();
    const int now = Directory->width();
    int wanted = widest + chrome;
    // Growing adds a step beyond the need, and a need within a step below the current width keeps
    // it; e.g. with a step of 42 and a width of 300, a need of 310 gives 352, 270 keeps 300, and
    // 250 gives 250.
    if (wanted > now)
        wanted += step;
    else if (wanted + step >= now)
        wanted = now;
    // The result is held to 30 to 40 per cent of the shared width, e.g. 300 to 400 of 1000.
    wanted = std::clamp(wanted, total * 3 / 10, total * 2 / 5);
    if (wanted != now)
        splitter_->setSizes({wanted, total - wanted});
}

// The entry shown, counted from 1; 0 when the protocol has no pages.
int ProtocolWindow::currentPage() const {
    return shownPage_;
}

void ProtocolWindow::showPage(int n) {
    const int count = document_.protocol().pageCount();
    // The number is clamped to the pages there are: with 4 pages, 7 shows 4 and 0 shows 1; with
    // none, 0.
    if (n > count)
        n = count;
    if (n < 1)
        n = count ? 1 : 0;
    shownPage_ = n;
    building_ = true;
    // Row -1 for entry 0 clears the selection; building_ keeps this row change from calling
    // showPage again.
    Directory->setCurrentRow(n - 1);
    building_ = false;
    // The page is built anew, also when n is the entry already shown.
    buildPage();
    updateCommands();
}

void ProtocolWindow::documentReplaced() {
    // The steps refer to the pages of the document before, so the history goes; findings stop
    // being shown until checks run again.
    undo_->clear();
    findings_.clear();
    checksShown_ = false;
    fillDirectory();
    showPage(1);
}

void ProtocolWindow::namesChanged() {
    const int shown = currentPage();
    fillDirectory();
    // The entry shown stays, clamped by showPage when the count changed.
    showPage(std::max(shown, 1));
}

// While an operation runs, the worker alone touches the document: the page shown lets go of
// it (its tables read the protocol whenever they paint) and comes back at the end.
void ProtocolWindow::busyChanged(bool busy) {
    centralWidget()->setEnabled(!busy);
    if (busy) {
        // Pointers to the page's widgets are cleared before setWidget deletes the old page along
        // with them.
        fieldWidgets_.clear();
        models_ = {};
        tables_ = {};
        picture_ = nullptr;
        choosePicture_ = nullptr;
        // An empty widget takes the page's place, so no table reads the protocol while the job
        // runs.
        PageArea->setWidget(new QWidget);
    } else {
        // The job may have changed the pages, so the directory and the page are built again;
        // showPage clamps an entry now past the end.
        fillDirectory();
        showPage(shownPage_);
    }
    updateCommands();
}

void ProtocolWindow::updateCommands() {
    // While a job runs every command here is off.
    const bool idle = !runner_.busy();
    const int n = currentPage();
    const int count = document_.protocol().pageCount();
    for (QAction* a : AddPage)
        a->setEnabled(idle);
    AddPageMenu->menuAction()->setEnabled(idle);
    // Remove needs a page shown, Up a page after the first, Down a page before the last.
    RemovePage1->setEnabled(idle && n > 0);
    MoveUp1->setEnabled(idle && n > 1);
    MoveDown1->setEnabled(idle && n > 0 && n < count);
    FillFromResults1->setEnabled(idle);
    Findings1->setEnabled(idle);
    // A protocol without pages cannot be printed, the same test printProtocol makes.
    for (QAction* a : {PrintProtocol1, PreviewProtocol1, SaveProtocolPdf1, PrintInspectionReport1})
        a->setEnabled(idle && count > 0);
    // This overrides the state the stack's actions set for themselves, so a running job keeps them
    // off.
    Undo1->setEnabled(idle && undo_->canUndo());
    Redo1->setEnabled(idle && undo_->canRedo());
}

// --- the page shown -----------------------------------------------------------------------

void ProtocolWindow::buildPage() {
    // While a job runs nothing is built; busyChanged builds the page when the job ends.
    if (runner_.busy())
        return;
    // The pointers are cleared before the old form is deleted by setWidget below.
    fieldWidgets_.clear();
    models_ = {};
    tables_ = {};
    picture_ = nullptr;
    choosePicture_ = nullptr;
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("PageForm"));
    const int n = currentPage();
    if (n > 0) {
        const TProtocol& p = document_.protocol();
        const TPages& e = p.entry(n);
        // Any page that is not a form page is built as a measurement page.
        if (TFormPage* page = p.formPage(e))
            buildFormPage(form, *page, e.kind);
        else
            buildMeasurementPage(form);
    }
    PageArea->setWidget(form); // the page shown before goes with its widget
}

QLineEdit* ProtocolWindow::addLineEdit(QWidget* parent, const Field& f) {
    auto* edit = new QLineEdit(parent);
    edit->setText(toDisplay(value(f)));
    const char* prefix = f.kind == Field::Kind::Edit         ? "Edit"
                         : f.kind == Field::Kind::ObjectName ? "ObjectName"
                                                             : "BlockName";
    edit->setObjectName(f.kind == Field::Kind::Edit ? QStringLiteral("Edit%1").arg(f.number)
                                                    : QString::fromLatin1(prefix));
    // The filter passes Ctrl+Z and Ctrl+Shift+Z on to the window's undo while the edit has the
    // focus.
    edit->installEventFilter(this);
    // textEdited comes from typing only, not from setText, so refreshField's updates make no undo
    // step; typedLineText combines the typed text with the stored value using the document's code
    // page.
    connect(edit, &QLineEdit::textEdited, this, [this, f, edit](const QString& typed) {
        setValueByUser(f, typedLineText(fromDisplay(typed), value(f), document_.codePage()));
        (void)edit;
    });
    // Leaving the field or pressing Enter starts a new typing run, so the next typing there is a
    // step of its own.
    connect(edit, &QLineEdit::editingFinished, this, [this] { ++typingRun_; });
    // Keyed by kind and number without the page, since only the shown page's widgets are kept.
    fieldWidgets_[{static_cast<int>(f.kind), f.number}] = edit;
    return edit;
}

void ProtocolWindow::buildFormPage(QWidget* form, TFormPage& page, PageKind kind) {
    auto* grid = new QGridLayout(form);
    grid->setColumnStretch(1, 1);
    // Object, block and lightning-rod pages have captions of their own; any other kind uses the
    // floor-plan captions.
    const LabelCaptions* captions = nullptr;
    const ProtocolTemplateTexts& t = document_.protocol().templateTexts();
    switch (kind) {
    case PageKind::Object:
        captions = &t.object;
        break;
    case PageKind::Block:
        captions = &t.block;
        break;
    case PageKind::LightningRod:
        captions = &t.lightningRod;
        break;
    default:
        captions = &t.floorPlan;
        break;
    }
    // The language in use gives the captions; a page read with others keeps its own as a
    // fallback.
    auto caption = [&](int label) -> QString {
        // Label 0 means no caption.
        if (!label)
            return {};
        auto it = captions->find(label);
        if (it != captions->end())
            return toDisplay(it->second);
        auto own = page.labels().find(label);
        return own != page.labels().end() ? toDisplay(own->second) : QString();
    };
    const int n = currentPage();
    int row = 0;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, form);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        if (buddy)
            l->setBuddy(buddy);
        return l;
    };
    // The names of the nodes the page belongs to.
    {
        auto* objectLab = label(shown("ProtObjectName_20"), nullptr);
        grid->addWidget(objectLab, row, 0);
        // Every form page has the object name; all but object pages also have the block name.
        QLineEdit* object = addLineEdit(form, {Field::Kind::ObjectName, n});
        objectLab->setBuddy(object);
        // The edit spans both the edit column and the column for text after it.
        grid->addWidget(object, row++, 1, 1, 2);
        if (kind != PageKind::Object) {
            auto* blockLab = label(shown("ProtBlockName_20"), nullptr);
            grid->addWidget(blockLab, row, 0);
            QLineEdit* block = addLineEdit(form, {Field::Kind::BlockName, n});
            blockLab->setBuddy(block);
            grid->addWidget(block, row++, 1, 1, 2);
        }
    }
    for (const FormLine& line : formLayout(kind)) {
        switch (line.kind) {
        case FormLine::Kind::Title:
        case FormLine::Kind::Heading:
        case FormLine::Kind::Signature: {
            auto* l = label(caption(line.label), nullptr);
            QFont f = l->font();
            // Titles and headings are bold and signatures plain; a title is also 1.2 times the
            // size.
            f.setBold(line.kind != FormLine::Kind::Signature);
            if (line.kind == FormLine::Kind::Title)
                f.setPointSizeF(f.pointSizeF() * 1.2);
            l->setFont(f);
            l->setObjectName(QStringLiteral("Label%1").arg(line.label));
            grid->addWidget(l, row++, 0, 1, 3);
            break;
        }
        case FormLine::Kind::Edit: {
            QLineEdit* edit = addLineEdit(form, {Field::Kind::Edit, n, line.edit});
            auto* l = label(caption(line.label), edit);
            l->setObjectName(QStringLiteral("Label%1").arg(line.label));
            grid->addWidget(l, row, 0);
            grid->addWidget(edit, row, 1);
            // A caption after the edit goes into the third column.
            if (line.after) {
                auto* a = label(caption(line.after), nullptr);
                a->setObjectName(QStringLiteral("Label%1").arg(line.after));
                grid->addWidget(a, row, 2);
            }
            ++row;
            break;
        }
        case FormLine::Kind::Check: {
            auto* box = new QCheckBox(form);
            box->setObjectName(QStringLiteral("Check%1").arg(line.check));
            box->setChecked(page.check(line.check));
            const Field f{Field::Kind::Check, n, line.check};
            // clicked comes from the user alone, not from setChecked in refreshField, so only the
            // user's ticks become undo steps, stored as "1" or "0".
            connect(box, &QCheckBox::clicked, this,
                    [this, f](bool ticked) { setValueByUser(f, ticked ? "1" : "0"); });
            fieldWidgets_[{static_cast<int>(f.kind), f.number}] = box;
            // The caption's buddy is the edit, so its accelerator moves the focus to the edit, not
            // to the box.
            if (line.edit) {
                // A count or a type that the box ticks.
                auto* l = label(caption(line.label), nullptr);
                l->setObjectName(QStringLiteral("Label%1").arg(line.label));
                auto* boxLine = new QHBoxLayout;
                boxLine->addWidget(box);
                boxLine->addWidget(l, 1);
                grid->addLayout(boxLine, row, 0);
                QLineEdit* edit = addLineEdit(form, {Field::Kind::Edit, n, line.edit});
                l->setBuddy(edit);
                grid->addWidget(edit, row, 1);
            } else {
                // The caption beside the box wraps, as a check box's own text cannot: the
                // longest would make the page wider than the window. A click on it ticks.
                auto* l = label(caption(line.label), box);
                l->setObjectName(QStringLiteral("Label%1").arg(line.label));
                // eventFilter turns a left click released on this caption into a click of the box.
                l->installEventFilter(this);
                // The box has no text of its own, so the caption names it for assistive tools.
                box->setAccessibleName(l->text());
                auto* boxLine = new QHBoxLayout;
                boxLine->addWidget(box, 0, Qt::AlignTop);
                boxLine->addWidget(l, 1);
                grid->addLayout(boxLine, row, 0, 1, 3);
            }
            ++row;
            break;
        }
        }
    }
    if (kind == PageKind::FloorPlan) {
        choosePicture_ = new QPushButton(shown("&ProtChoosePicture_30"), form);
        choosePicture_->setObjectName(QStringLiteral("ChoosePicture"));
        connect(choosePicture_, &QPushButton::clicked, this, &ProtocolWindow::ChoosePictureClick);
        grid->addWidget(choosePicture_, row++, 0);
        picture_ = new QLabel(form);
        picture_->setObjectName(QStringLiteral("Picture"));
        picture_->setFrameShape(QFrame::Box);
        picture_->setAlignment(Qt::AlignCenter);
        // At least half the picture size used in print, so a small window still shows it.
        picture_->setMinimumSize(TTlorisPage::PictureWidth / 2, TTlorisPage::PictureHeight / 2);
        grid->addWidget(picture_, row++, 0, 1, 3);
        // Shows the picture, or the no-picture text, right away.
        refreshField({Field::Kind::Picture, n});
    }
    // The row after the last takes the spare height, keeping the lines at the top.
    grid->setRowStretch(row, 1);
}

void ProtocolWindow::buildMeasurementPage(QWidget* form) {
    auto* layout = new QVBoxLayout(form);
    const int n = currentPage();
    {
        auto* names = new QGridLayout;
        auto* objectLab = new QLabel(shown("ProtObjectName_20"), form);
        QLineEdit* object = addLineEdit(form, {Field::Kind::ObjectName, n});
        objectLab->setBuddy(object);
        auto* blockLab = new QLabel(shown("ProtBlockName_20"), form);
        QLineEdit* block = addLineEdit(form, {Field::Kind::BlockName, n});
        blockLab->setBuddy(block);
        names->addWidget(objectLab, 0, 0);
        names->addWidget(object, 0, 1);
        names->addWidget(blockLab, 1, 0);
        names->addWidget(block, 1, 1);
        layout->addLayout(names);
    }
    // Every measurement page gets two tables; the first is taller and takes two parts of the
    // height to the second's one.
    for (int t = 0; t < 2; ++t) {
        auto* model = new ProtocolTableModel(*this, n, t, form);
        auto* view = new QTableView(form);
        view->setObjectName(QStringLiteral("Table%1").arg(t + 1));
        view->setModel(model);
        view->setItemDelegate(new MarkerDelegate(view));
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // Typing any key starts editing the current cell.
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        // Tab leaves the table instead of moving between its cells.
        view->setTabKeyNavigation(false);
        view->setMinimumHeight(t == 0 ? 320 : 160);
        layout->addWidget(view, t == 0 ? 2 : 1);
        // Kept for refreshField, markFindings and showFinding.
        models_[static_cast<size_t>(t)] = model;
        tables_[static_cast<size_t>(t)] = view;
    }
}

// --- values -------------------------------------------------------------------------------

std::string ProtocolWindow::value(const Field& f) const {
    const TProtocol& p = document_.protocol();
    // An entry number out of range reads as empty.
    if (f.page < 1 || f.page > p.pageCount())
        return {};
    const TPages& e = p.entry(f.page);
    if (const TFormPage* page = p.formPage(e)) {
        switch (f.kind) {
        case Field::Kind::Edit:
            return page->edit(f.number);
        case Field::Kind::Check:
            // A check reads "1" or "0", the same form setValue and the check boxes write.
            return page->check(f.number) ? "1" : "0";
        case Field::Kind::ObjectName:
            return page->objectName;
        case Field::Kind::BlockName:
            return page->blockName;
        case Field::Kind::Picture:
            // Only a floor-plan page has a picture; the cast relies on the entry's kind.
            return e.kind == PageKind::FloorPlan
                       ? static_cast<const TTlorisPage*>(page)->pictureFile
                       : std::string();
        default:
            return {};
        }
    }
    // Not a form page, so it is read as a measurement page.
    const TMeasurementPage& m = *p.measurementPage(e);
    switch (f.kind) {
    case Field::Kind::Cell:
        return m.table(f.table).cell(f.column, f.row);
    case Field::Kind::ObjectName:
        // Names come from table 0; setValue writes them into both tables.
        return m.table(0).objectName;
    case Field::Kind::BlockName:
        return m.table(0).blockName;
    default:
        return {};
    }
}

void ProtocolWindow::setValue(const Field& f, const std::string& text) {
    TProtocol& p = document_.protocol();
    // Same range test as value: a field out of range is ignored and nothing is marked changed.
    if (f.page < 1 || f.page > p.pageCount())
        return;
    // The entry is copied, not referenced.
    const TPages e = p.entry(f.page);
    if (TFormPage* page = p.formPage(e)) {
        switch (f.kind) {
        case Field::Kind::Edit:
            page->setEdit(f.number, text);
            break;
        case Field::Kind::Check:
            page->setCheck(f.number, text == "1");
            break;
        case Field::Kind::ObjectName:
            page->objectName = text;
            break;
        case Field::Kind::BlockName:
            page->blockName = text;
            break;
        case Field::Kind::Picture:
            if (e.kind == PageKind::FloorPlan) {
                auto* plan = static_cast<TTlorisPage*>(page);
                plan->pictureFile = text;
                // The old decoded picture goes first; the new file is decoded only when it is
                // named, a decoder exists and the file can be read, else the page keeps the name
                // without a picture.
                plan->picture = nullptr;
                if (!text.empty() && p.pictureDecoder())
                    if (auto bytes = readPictureFile(text))
                        plan->picture = p.pictureDecoder()->decode(*bytes);
            }
            break;
        default:
            break;
        }
    } else if (TMeasurementPage* m = p.measurementPage(e)) {
        switch (f.kind) {
        case Field::Kind::Cell:
            // Writing past the table's end is how typing into the trailing row grows the table;
            // FieldCommand::undo shrinks it back.
            m->setTableCell(f.table, f.column, f.row, text);
            break;
        case Field::Kind::ObjectName:
            // Both tables carry the page's names.
            m->setObjectName(0, text);
            m->setObjectName(1, text);
            break;
        case Field::Kind::BlockName:
            m->setBlockName(0, text);
            m->setBlockName(1, text);
            break;
        default:
            break;
        }
    }
    // Every write, undo and redo included, marks the document unsaved.
    changed();
    // The directory line shows the names, so it is redrawn and the directory's width fitted again.
    if (f.kind == Field::Kind::ObjectName || f.kind == Field::Kind::BlockName)
        if (QListWidgetItem* item = Directory->item(f.page - 1)) {
            item->setText(entryText(f.page));
            item->setToolTip(item->text());
            fitDirectory();
        }
    // Undo or redo of a field on another page brings that page into view; showPage builds it
    // whole, so no single field needs refreshing.
    if (f.page != currentPage())
        showPage(f.page);
    else
        refreshField(f);
    // Findings follow every value while they are shown.
    recheck();
}

void ProtocolWindow::setValueByUser(const Field& f, const std::string& text) {
    // An unchanged value makes no step, e.g. retyping the text a field already holds.
    if (value(f) == text)
        return;
    // push runs redo at once, which writes the value; typingRun_ decides whether it merges with
    // the step before.
    undo_->push(new FieldCommand(*this, f, text, typingRun_));
}

void ProtocolWindow::refreshField(const Field& f) {
    // Fields of other pages have no widgets to refresh.
    if (f.page != currentPage())
        return;
    switch (f.kind) {
    case Field::Kind::Cell:
        // On a form page the entries are null and nothing happens; models_.at throws for a table
        // index past its end.
        if (ProtocolTableModel* m = models_.at(static_cast<size_t>(f.table)))
            m->sync();
        break;
    case Field::Kind::Picture: {
        if (!picture_)
            break;
        const TProtocol& p = document_.protocol();
        // The floor-plan page is found through the entry's index.
        const auto* plan = p.floorPlanPage(p.entry(f.page).index);
        // Only a QtDecodedPicture with a non-null image is drawn; every other case shows the text
        // instead.
        const auto* decoded =
            plan ? dynamic_cast<const QtDecodedPicture*>(plan->picture.get()) : nullptr;
        if (decoded && !decoded->image().isNull()) {
            // Scaled to fit the picture size used in print, keeping its proportions.
            const QSize room(TTlorisPage::PictureWidth, TTlorisPage::PictureHeight);
            picture_->setPixmap(QPixmap::fromImage(
                decoded->image().scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            picture_->setPixmap({});
            // The file name goes on a second line when one is set, so a file that gave no picture
            // is named.
            picture_->setText(plan && !plan->pictureFile.empty()
                                  ? shown("ProtNoPicture_30") + QLatin1Char('\n') +
                                        QFile::decodeName(plan->pictureFile.c_str())
                                  : shown("ProtNoPicture_30"));
        }
        picture_->setToolTip(plan ? QFile::decodeName(plan->pictureFile.c_str()) : QString());
        break;
    }
    case Field::Kind::Check:
        // Check fields are stored only for check boxes, so the cast holds.
        if (auto it = fieldWidgets_.find({static_cast<int>(f.kind), f.number});
            it != fieldWidgets_.end())
            static_cast<QCheckBox*>(it->second)->setChecked(value(f) == "1");
        break;
    default:
        if (auto it = fieldWidgets_.find({static_cast<int>(f.kind), f.number});
            it != fieldWidgets_.end()) {
            auto* edit = static_cast<QLineEdit*>(it->second);
            const QString now = toDisplay(value(f));
            // setText only when the text differs, since it moves the cursor to the end and would
            // disturb typing in this very field.
            if (edit->text() != now)
                edit->setText(now);
        }
        break;
    }
}

void ProtocolWindow::changed() {
    document_.setSaved(false);
}

void ProtocolWindow::pagesChanged(int show) {
    changed();
    // Findings are recomputed only while they are shown.
    if (checksShown_)
        findings_ = checkProtocol(document_);
    fillDirectory();
    showPage(show);
}

std::vector<TProtocol::DetachedPage> ProtocolWindow::snapshot() const {
    const TProtocol& p = document_.protocol();
    std::vector<TProtocol::DetachedPage> pages;
    pages.reserve(static_cast<size_t>(p.pageCount()));
    // Every page is copied by copyPage, from 1 to the count, in order.
    for (int n = 1; n <= p.pageCount(); ++n)
        pages.push_back(p.copyPage(n));
    return pages;
}

void ProtocolWindow::restore(const std::vector<TProtocol::DetachedPage>& pages) {
    TProtocol& p = document_.protocol();
    // All pages are removed from the last, then clones of the copies inserted in order, so the
    // same snapshot can be restored again by a later undo or redo.
    while (p.pageCount() > 0)
        p.removePage(p.pageCount());
    for (const auto& page : pages)
        p.insertPage(p.pageCount() + 1, page.clone());
}

// --- commands -----------------------------------------------------------------------------

void ProtocolWindow::addPageOfKind(int kind) {
    // A kind outside 1 to 6, or a running job, adds nothing.
    if (kind < 1 || kind > 6 || runner_.busy())
        return;
    undo_->push(new PagesCommand(*this, [this, kind] {
        TProtocol& p = document_.protocol();
        // The remembered defaults are read inside the change, which runs once, on push.
        const RememberedDefaults defaults =
            RememberedDefaults::read(document_.program().settings());
        addNewPage(p, static_cast<PageKind>(kind), &defaults);
        // The last entry is shown after the page is added.
        return p.pageCount();
    }));
}

void ProtocolWindow::RemovePage1Click() {
    const int n = currentPage();
    if (n < 1 || runner_.busy())
        return;
    // The entry's directory line, converted back with fromDisplay, follows the question after a
    // CR.
    const std::string question = text("ProtRemoveAsk_40") + "\r" + fromDisplay(entryText(n));
    // Enter keeps the page: only a deliberate Yes removes it.
    if (runner_.interaction().messageDlg(question, DialogType::Confirmation,
                                         ButtonSet{DialogButton::Yes, DialogButton::No}.defaultTo(
                                             DialogButton::No)) != modal::Yes)
        return;
    // Entry n is shown afterwards; after the last page is removed showPage clamps it, e.g.
    // removing 5 of 5 shows 4.
    undo_->push(new PagesCommand(*this, [this, n] {
        document_.protocol().removePage(n);
        return n;
    }));
}

void ProtocolWindow::MoveUp1Click() {
    const int n = currentPage();
    // The first page cannot move up.
    if (n < 2 || runner_.busy())
        return;
    undo_->push(new PagesCommand(*this, [this, n] {
        // The moved page stays shown at its new place.
        document_.protocol().movePage(n, n - 1);
        return n - 1;
    }));
}

void ProtocolWindow::MoveDown1Click() {
    const int n = currentPage();
    // The last page cannot move down.
    if (n < 1 || n >= document_.protocol().pageCount() || runner_.busy())
        return;
    undo_->push(new PagesCommand(*this, [this, n] {
        document_.protocol().movePage(n, n + 1);
        return n + 1;
    }));
}

void ProtocolWindow::ChoosePictureClick() {
    const int n = currentPage();
    if (n < 1)
        return;
    FileDialogRequest request;
    request.title = text("LoadImage_30");
    request.filterName = text("ImageFiles_13");
    request.extension = "PNG *.png *.JPG *.jpg *.JPEG *.jpeg";
    const Field f{Field::Kind::Picture, n};
    // The dialog proposes the file already set, if any.
    request.proposedName = value(f);
    UserInteraction& ui = runner_.interaction();
    const auto chosen = ui.chooseOpenFile(request);
    if (!chosen)
        return;
    // The file keeps the name on one line of its own.
    const bool oneLine = chosen->find_first_of("\r\n") == std::string::npos;
    std::shared_ptr<const DecodedPicture> picture;
    // The file must decode now; setValue reads and decodes it again when the step runs.
    if (oneLine && document_.protocol().pictureDecoder())
        if (auto bytes = readPictureFile(*chosen))
            picture = document_.protocol().pictureDecoder()->decode(*bytes);
    // No decoder, an unreadable file, a file that gives no picture or a name with a line break all
    // end here with the name in the message, and nothing changes.
    if (!picture) {
        ui.messageDlg(text("ProtNotPicture_40") + "\r" + *chosen, DialogType::Error,
                      {DialogButton::Ok});
        return;
    }
    // A picture field has id -1, so each choice is an undo step of its own.
    setValueByUser(f, *chosen);
}

void ProtocolWindow::FillFromResults1Click() {
    if (runner_.busy())
        return;
    // The test date of a new object page: the day of the file the results came from, or
    // today for results not yet saved.
    std::string date = document_.saved() ? resultsDate(document_.currentFileName()) : std::string();
    if (date.empty())
        date = todayDate();
    // The pages before the fill, for the undo step made afterwards.
    std::vector<TProtocol::DetachedPage> before = snapshot();
    const int shownBefore = currentPage();
    FillReport report;
    // The fill runs through the job runner; while it is busy, busyChanged keeps the page off the
    // document.
    runner_.run([&](UserInteraction&) {
        FillOptions options;
        options.testDate = date;
        report = fillProtocol(document_, options);
    });
    // From a fill on, findings are shown and kept up to date.
    checksShown_ = true;
    findings_ = checkProtocol(document_);
    // Only a fill that changed something becomes an undo step; its first redo copies the filled
    // pages as they are.
    if (report.changed()) {
        // The first page the fill made is shown, else the one shown before.
        const int shownAfter =
            report.pagesAdded ? static_cast<int>(before.size()) + 1 : std::max(shownBefore, 1);
        undo_->push(new PagesCommand(*this, std::move(before), shownBefore, shownAfter));
    } else {
        // With nothing changed the directory and page are still rebuilt, so the new findings show.
        fillDirectory();
        showPage(shownBefore);
    }
    emit filled();
    // Every measured value the results replaced, and the places no longer measured, in one
    // message.
    if (const auto lines = fillReportLines(report, &document_.program().texts()); !lines.empty())
        runner_.interaction().messageDlg(text::join(lines, text::CR), DialogType::Information,
                                         {DialogButton::Ok});
    // Kept so applyTexts can write the status again in another language.
    lastFill_ = report;
    showFillStatus();
}

// What the last fill made and what its checks found, in the language in use.
void ProtocolWindow::showFillStatus() {
    // Called only after a fill has set lastFill_.
    const FillReport& report = *lastFill_;
    statusBar()->showMessage(
        toDisplay(text::withArgs(text("ProtFilled_40"),
                                 {text::toText(report.pagesAdded), text::toText(report.rowsAdded),
                                  text::toText(report.cellsFilled)})) +
        QStringLiteral("  ") + findingsSummary());
}

QString ProtocolWindow::findingsSummary() const {
    // The count in the language's text, or its none-found text for an empty list.
    return findings_.empty()
               ? shown("ProtFindingsNone_30")
               : toDisplay(text::withArgs(text("ProtFindingsCount_30"),
                                          {text::toText(static_cast<int64_t>(findings_.size()))}));
}

void ProtocolWindow::Findings1Click() {
    if (runner_.busy())
        return;
    // Asking for the list turns findings on, and the tables mark them from now on.
    checksShown_ = true;
    findings_ = checkProtocol(document_);
    markFindings();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FindingsDlg"));
    dialog.setWindowTitle(
        shown("&ProtFindings_30").remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* summary = new QLabel(findingsSummary(), &dialog);
    summary->setObjectName(QStringLiteral("FindingsSummary"));
    layout->addWidget(summary);
    // Limits of ZARN.INI that cannot be read: their defaults were used.
    QStringList settings;
    // Each unreadable limit in the settings gets a line of its own.
    for (const UnreadableSetting& u : readCheckLimits(document_.program().settings()).unreadable)
        settings << toDisplay(unreadableSettingText(u, &document_.program().texts()));
    if (!settings.isEmpty()) {
        auto* label = new QLabel(settings.join(QLatin1Char('\n')), &dialog);
        label->setObjectName(QStringLiteral("FindingsSettings"));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* advice = new QLabel(shown("ProtFindingsAdvice_40"), &dialog);
    advice->setWordWrap(true);
    layout->addWidget(advice);
    // One row for each finding; the columns are page, marker and message.
    auto* list = new QTableWidget(static_cast<int>(findings_.size()), 3, &dialog);
    list->setObjectName(QStringLiteral("FindingsList"));
    list->setHorizontalHeaderLabels(
        {shown("ProtFindingsPage_20"), QString(), shown("ProtFindingsMessage_20")});
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    // Rows are filled in the order of findings_, so a row number is an index into it.
    for (size_t i = 0; i < findings_.size(); ++i) {
        const Finding& f = findings_[i];
        const int row = static_cast<int>(i);
        list->setItem(row, 0, new QTableWidgetItem(QString::number(f.page)));
        auto* marker = new QTableWidgetItem(toDisplay(f.marker));
        marker->setBackground(f.kind == FindingKind::NotEvaluated ? QColor(255, 236, 160)
                                                                  : QColor(255, 190, 190));
        list->setItem(row, 1, marker);
        list->setItem(row, 2, new QTableWidgetItem(toDisplay(f.message)));
    }
    list->resizeColumnsToContents();
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(shown("&ProtClose_20"));
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A double click shows the finding's cell.
    int chosen = -1;
    // A double click keeps the row and closes with Accepted; Close rejects.
    connect(list, &QTableWidget::cellDoubleClicked, &dialog, [&](int row) {
        chosen = row;
        dialog.accept();
    });
    dialog.resize(760, 420);
    // The finding's cell is shown only after a double click; Close shows nothing.
    if (dialog.exec() == QDialog::Accepted && chosen >= 0)
        showFinding(findings_[static_cast<size_t>(chosen)]);
}

void ProtocolWindow::showFinding(const Finding& f) {
    // The finding's page first, which builds its tables.
    showPage(f.page);
    const size_t t = static_cast<size_t>(f.table);
    // A form page has no tables, so nothing more happens.
    if (t >= tables_.size() || !tables_[t])
        return;
    // The grid row less the two header rows gives the model row.
    const QModelIndex index = models_[t]->index(f.row - 2, f.column);
    tables_[t]->setCurrentIndex(index);
    tables_[t]->scrollTo(index);
    tables_[t]->setFocus();
}

void ProtocolWindow::recheck() {
    // Nothing is checked until findings were asked for or a fill ran.
    if (!checksShown_)
        return;
    findings_ = checkProtocol(document_);
    markFindings();
}

void ProtocolWindow::markFindings() {
    // Null entries, those of form pages, are skipped.
    for (ProtocolTableModel* m : models_)
        if (m)
            m->sync();
}

// Ctrl+Z and Ctrl+Shift+Z are the window's undo and redo also while an edit has the focus,
// since every edit is a step of the window's one undo stack.
bool ProtocolWindow::eventFilter(QObject* watched, QEvent* event) {
    // A left button released on a check box's caption clicks the box, which then becomes an undo
    // step through clicked.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* l = qobject_cast<QLabel*>(watched);
        auto* box = l ? qobject_cast<QCheckBox*>(l->buddy()) : nullptr;
        // A release outside the caption is no click.
        if (box && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            l->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            box->setFocus(Qt::MouseFocusReason);
            box->click();
            return true;
        }
    }
    // Ignoring the override leaves the key to the shortcuts, so the window's Undo and Redo run
    // instead of the edit's own undo.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combo = key->keyCombination();
        if (combo == QKeyCombination(Qt::CTRL | Qt::Key_Z) ||
            combo == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)) {
            // The typing run ends, so typing after an undo or redo starts a new step instead of
            // merging into one already undone.
            ++typingRun_;
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zarn
