// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ConfigureCOM.h"

#include "core/base/UserInteraction.h"
#include "core/comm/SerialAdapter.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"
#include "print/DisplayText.h"
#include "ui/JobRunner.h"
#include "ui/ReceiveController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zarn {

namespace {

// The user's interaction during a search, with the search panel's Cancel added to the
// cancel flag: the probe under way ends at its next look at the flag, not after 2 s.
class SearchInteraction : public UserInteraction {
public:
    // Holds references only, so `inner` and `stop` must outlive it. In FindBtnClick it lives on
    // the worker's stack for one autoFind call, and `stop` is the dialog's stop_ member. Every
    // member except cancelRequested passes straight through to the inner interaction, so dialogs,
    // progress and file choosers behave as they would without the search panel.
    SearchInteraction(UserInteraction& inner, const std::atomic<bool>& stop)
        : inner_(inner), stop_(stop) {}
    ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext) override {
        return inner_.messageDlg(message, type, buttons, helpContext);
    }
    void showMessage(std::string_view message) override { inner_.showMessage(message); }
    void showFatalError(std::string_view message) override { inner_.showFatalError(message); }
    void progressShow(std::string_view caption) override { inner_.progressShow(caption); }
    void progressLabels(std::string_view l1, std::string_view l2) override {
        inner_.progressLabels(l1, l2);
    }
    void progressPosition(int percent) override { inner_.progressPosition(percent); }
    void progressCancelVisible(bool visible) override { inner_.progressCancelVisible(visible); }
    void progressHide() override { inner_.progressHide(); }
    // A cancel comes from either source: the panel's flag, read atomically across threads, or the
    // inner interaction's own cancel request.
    bool cancelRequested() const override { return stop_ || inner_.cancelRequested(); }
    // Clears only the inner interaction's cancel: a raised stop_ stays raised, and only
    // FindBtnClick lowers it before the next search.
    void clearCancel() override { inner_.clearCancel(); }
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& r) override {
        return inner_.chooseSaveFile(r);
    }
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& r) override {
        return inner_.chooseOpenFile(r);
    }

private:
    UserInteraction& inner_;
    const std::atomic<bool>& stop_;
};

// This helper and the two below it keep the caption the constructor set when the language has no
// text for the key. A missing entry therefore still leaves an English caption rather than an empty
// button.
void setTextFrom(const TLStr& texts, const char* key, QAbstractButton* button) {
    if (const std::string& t = texts.text(key); !t.empty())
        button->setText(toDisplay(t));
}

void setTextFrom(const TLStr& texts, const char* key, QLabel* label) {
    if (const std::string& t = texts.text(key); !t.empty())
        label->setText(toDisplay(t));
}

void setTitleFrom(const TLStr& texts, const char* key, QGroupBox* group) {
    if (const std::string& t = texts.text(key); !t.empty())
        group->setTitle(toDisplay(t));
}

} // namespace

// Builds every widget with English captions; applyLanguage replaces them later. The fixed-size
// hint together with the layout's SetFixedSize keeps the dialog at exactly the size of its
// contents.
TConfigureCOM::TConfigureCOM(TVaComm& comm, JobRunner& operations, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      comm_(comm), operations_(operations) {
    setObjectName(QStringLiteral("TConfigureCOM"));
    setWindowTitle(QStringLiteral("Configure COM Port"));

    COMPortGrp = new QGroupBox(QStringLiteral("COM Port"), this);
    COMPortGrp->setObjectName(QStringLiteral("COMPortGrp"));
    ports_ = new QButtonGroup(this);
    auto* portGrid = new QGridLayout(COMPortGrp);
    // Item i goes to row i % rows, with its radio button in column (i / rows) * 2 and its path in
    // the column after. With 16 items, rows is 8 and item 9 (COM10) lands in row 1, columns 2 and
    // 3.
    constexpr int rows = ComPortItemCount / 2; // two columns
    for (int i = 0; i < ComPortItemCount; ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(comPortItem(i)), COMPortGrp);
        radio->setObjectName(QStringLiteral("COM%1").arg(i + 1));
        // The button id is the item index. selection() reads it back as portIndex, and
        // setSelection looks the button up by it.
        ports_->addButton(radio, i);
        paths_[i] = new QLabel(COMPortGrp);
        paths_[i]->setObjectName(QStringLiteral("Path%1").arg(i + 1));
        paths_[i]->setEnabled(false); // shown dimmed: information, not a choice
        const int column = (i / rows) * 2;
        portGrid->addWidget(radio, i % rows, column);
        portGrid->addWidget(paths_[i], i % rows, column + 1);
    }

    BaudRateGrp = new QGroupBox(QStringLiteral("Baud Rate"), this);
    BaudRateGrp->setObjectName(QStringLiteral("BaudRateGrp"));
    bauds_ = new QButtonGroup(this);
    auto* baudColumn = new QVBoxLayout(BaudRateGrp);
    // Baud buttons likewise carry their index into ComBaudItems as id, and that index is what
    // selection().baudIndex holds.
    for (int i = 0; i < static_cast<int>(ComBaudItems.size()); ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(comBaudItem(i)), BaudRateGrp);
        radio->setObjectName(QStringLiteral("Baud%1").arg(i));
        bauds_->addButton(radio, i);
        baudColumn->addWidget(radio);
    }
    baudColumn->addStretch();

    OKBtn = new QPushButton(QStringLiteral("O&K"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    FindBtn = new QPushButton(QStringLiteral("&Auto Find"), this);
    FindBtn->setObjectName(QStringLiteral("FindBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &TConfigureCOM::OKBtnClick);
    // The connection calls the virtual reject, so the override below runs. The dialog then closes
    // through done(), which restores saved_.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(FindBtn, &QPushButton::clicked, this, &TConfigureCOM::FindBtnClick);

    PanelFind = new QWidget(this);
    PanelFind->setObjectName(QStringLiteral("PanelFind"));
    SearchLab = new QLabel(QStringLiteral("Searching configuration....."), PanelFind);
    SearchLab->setObjectName(QStringLiteral("SearchLab"));
    WaitLab = new QLabel(QStringLiteral("WAIT..."), PanelFind);
    WaitLab->setObjectName(QStringLiteral("WaitLab"));
    Cancel2Btn = new QPushButton(QStringLiteral("Cancel"), PanelFind);
    Cancel2Btn->setObjectName(QStringLiteral("Cancel2Btn"));
    connect(Cancel2Btn, &QPushButton::clicked, this, &TConfigureCOM::Cancel2BtnClick);
    auto* panel = new QHBoxLayout(PanelFind);
    panel->addWidget(SearchLab);
    panel->addWidget(WaitLab);
    panel->addStretch();
    panel->addWidget(Cancel2Btn);
    // Hidden until setSearching(true). The fixed-size layout shrinks the dialog back when the
    // panel hides again.
    PanelFind->hide();

    TraceChk = new QCheckBox(QStringLiteral("&Trace the line to a file:"), this);
    TraceChk->setObjectName(QStringLiteral("TraceChk"));
    TraceEdit = new QLineEdit(this);
    TraceEdit->setObjectName(QStringLiteral("TraceEdit"));
    TraceEdit->setMinimumWidth(260);
    TraceBtn = new QPushButton(QStringLiteral("&Browse..."), this);
    TraceBtn->setObjectName(QStringLiteral("TraceBtn"));
    connect(TraceChk, &QCheckBox::clicked, this, &TConfigureCOM::TraceChkClick);
    connect(TraceBtn, &QPushButton::clicked, this, &TConfigureCOM::TraceBtnClick);
    auto* traceRow = new QHBoxLayout;
    traceRow->addWidget(TraceChk);
    traceRow->addWidget(TraceEdit, 1);
    traceRow->addWidget(TraceBtn);

    AdapterLab = new QLabel(this);
    AdapterLab->setObjectName(QStringLiteral("AdapterLab"));
    AdapterLab->setTextFormat(Qt::PlainText); // sysfs texts are never markup
    AdapterLab->setWordWrap(true);
    AdapterLab->setTextInteractionFlags(Qt::TextSelectableByMouse); // the udev rule is copied
    AdapterLab->hide();
    // idToggled fires for the button losing its check as well as for the one gaining it.
    // Refreshing only on `on` updates the adapter line once per change.
    connect(ports_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            showAdapter();
    });

    auto* groups = new QHBoxLayout;
    groups->addWidget(COMPortGrp);
    groups->addWidget(BaudRateGrp);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FindBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(AdapterLab);
    layout->addLayout(traceRow);
    layout->addWidget(PanelFind);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Checks the buttons of a default ComSelection so that the groups have a checked id from the
    // start. That choice becomes the confirmed one until showEvent or OK replaces it.
    setSelection(ComSelection{});
    saved_ = selection();
}

// Order matters. The port is prepared and the controls filled before the dialog is shown, and
// showEvent then records this choice as saved_. After exec, done() has already put saved_ back, so
// the session receives the last confirmed choice, never an unconfirmed click.
void TConfigureCOM::editPortChoice(ProgramSession& session) {
    session.preparePort(comm_);
    setSettings(session.program().settings());
    setPortMap(session.portMap());
    applyLanguage(session.program().texts());
    setSelection(session.portChoice());
    exec();
    session.setPortChoice(selection());
}

// The trace controls are filled from the settings before the settings are kept. OK and done()
// later compare against, or restore from, this stored copy.
void TConfigureCOM::setSettings(PrivateProfile settings) {
    setTraceSetting(readPortTraceSetting(settings));
    settings_ = std::move(settings);
}

PortTraceSetting TConfigureCOM::traceSetting() const {
    // The file name is converted to the local file-system encoding. setTraceSetting decodes it
    // back the same way, so the name round-trips.
    return {TraceChk->isChecked(), QFile::encodeName(TraceEdit->text()).toStdString()};
}

void TConfigureCOM::setTraceSetting(const PortTraceSetting& setting) {
    TraceChk->setChecked(setting.on);
    TraceEdit->setText(QFile::decodeName(setting.file.c_str()));
}

// A trace needs a file: ticking the box without one asks for it, and without an answer the
// box stays clear.
void TConfigureCOM::TraceChkClick(bool checked) {
    // A name made only of spaces counts as no file.
    if (checked && TraceEdit->text().trimmed().isEmpty()) {
        TraceBtnClick();
        // Whatever the chooser did, the box now matches the field: a cancelled chooser leaves it
        // clear.
        TraceChk->setChecked(!TraceEdit->text().trimmed().isEmpty());
    }
}

void TConfigureCOM::TraceBtnClick() {
    FileDialogRequest request;
    // texts_ stays null until applyLanguage has run, and English fallbacks are used until then.
    request.title = texts_ ? ownKeyText(*texts_, "TraceTitle_30") : "Trace file";
    request.filterName = texts_ ? ownKeyText(*texts_, "TraceFiles_13") : "Trace files";
    request.extension = "txt";
    // Proposes the current trace file, or a default name when the field is empty.
    request.proposedName = traceSetting().file.empty() ? "zarn-trace.txt" : traceSetting().file;
    // The chooser returns nothing when cancelled, and the field and the box then stay as they
    // were.
    if (const auto chosen = operations_.interaction().chooseSaveFile(request)) {
        TraceEdit->setText(QFile::decodeName(chosen->c_str()));
        TraceChk->setChecked(true);
    }
}

void TConfigureCOM::setPortMap(const ComPortMap& map) {
    for (int i = 0; i < ComPortItemCount; ++i) {
        // pathOf takes the 1-based port number, so item 0 asks for port 1. An empty path is shown
        // as "-".
        const std::string& path = map.pathOf(i + 1);
        paths_[i]->setText(path.empty() ? QStringLiteral("-") : toDisplay(path));
    }
    // Kept for showAdapter, which runs again on every change of the checked port.
    map_ = map;
    showAdapter();
}

void TConfigureCOM::showAdapter() {
    // With no port checked, selection() gives index 0, so the first item's path is looked up.
    const std::string& path = map_.pathOf(selection().portIndex + 1);
    // An empty path skips the sysfs lookup. Either way, no adapter hides the label and the
    // fixed-size dialog shrinks.
    const auto adapter = path.empty() ? std::nullopt : readSerialAdapter(path, sysfsRoot());
    if (!adapter) {
        AdapterLab->clear();
        AdapterLab->hide();
        return;
    }
    // What the last open of this very device made of the latency timer; while a search runs
    // the port belongs to the worker thread and is not asked.
    const LowLatency latency =
        !operations_.busy() && comm_.devicePath() == path ? comm_.lowLatency() : LowLatency{};
    // Any latency advice goes on a second line, and only when there is some.
    std::string text = adapterLine(*adapter, latency);
    if (const std::string advice = latencyAdvice(*adapter, latency); !advice.empty())
        text += "\n" + advice;
    AdapterLab->setText(toDisplay(text));
    AdapterLab->show();
}

// Keys without text keep the current caption, except the trace check box and Browse button, which
// always take ownKeyText's result. The pointer to `texts` is kept for TraceBtnClick and
// FindBtnClick, so the texts must outlive those calls.
void TConfigureCOM::applyLanguage(const TLStr& texts) {
    if (const std::string& t = texts.text("ConfigureCOMPort_30"); !t.empty())
        setWindowTitle(toDisplay(t));
    setTitleFrom(texts, "COMPort_20", COMPortGrp);
    setTitleFrom(texts, "BaudRAte_20", BaudRateGrp);
    setTextFrom(texts, "&Cancel_11", Cancel2Btn);
    setTextFrom(texts, "SearchConfig_25", SearchLab);
    setTextFrom(texts, "Wait_25", WaitLab);
    setTextFrom(texts, "&Cancel_11", CancelBtn);
    setTextFrom(texts, "&OK_11", OKBtn);
    setTextFrom(texts, "&AutoFind_11", FindBtn);
    TraceChk->setText(toDisplay(ownKeyText(texts, "TraceTo_30")));
    TraceBtn->setText(toDisplay(ownKeyText(texts, "TraceBrowse_11")));
    notFoundText_ = texts.text("CommError_40");
    texts_ = &texts;
}

ComSelection TConfigureCOM::selection() const {
    // checkedId is -1 when no button is checked; the clamp turns that into index 0.
    return {std::max(ports_->checkedId(), 0), std::max(bauds_->checkedId(), 0)};
}

void TConfigureCOM::setSelection(ComSelection s) {
    // An index without a button leaves the current check as it is.
    if (QAbstractButton* b = ports_->button(s.portIndex))
        b->setChecked(true);
    if (QAbstractButton* b = bauds_->button(s.baudIndex))
        b->setChecked(true);
}

void TConfigureCOM::showEvent(QShowEvent* event) {
    // The choice shown when the dialog opens becomes the one done() returns to, unless OK replaces
    // it.
    saved_ = selection();
    QDialog::showEvent(event);
}

void TConfigureCOM::OKBtnClick() {
    // OK is ignored during a search, so no settings are written while the worker holds the port.
    if (searching_)
        return;
    // Without settings, OK only confirms the choice in the dialog, and nothing is written.
    if (settings_) {
        writeComSetup(*settings_, selection());
        // Written only when changed, so that a ZARN.INI without a trace stays without one.
        if (traceSetting() != readPortTraceSetting(*settings_))
            writePortTraceSetting(*settings_, traceSetting());
    }
    // Confirmed before accept, so done() restores this same choice rather than an older one.
    saved_ = selection();
    accept();
}

// However the dialog closes, the port gets the last confirmed choice.
void TConfigureCOM::done(int result) {
    if (searching_) { // closed during a search: the search ends, then the dialog
        stop_ = true;
        // The dialog is not closed yet. Once the job is idle, done runs again with searching_
        // false and takes the normal path below.
        operations_.closeWhenIdle(this, [this, result] { done(result); });
        return;
    }
    OKBtn->setFocus();
    // After OK this is the current choice; after Cancel or the close box it undoes the unconfirmed
    // clicks.
    setSelection(saved_);
    if (settings_) // Cancel leaves the trace as it was stored
        setTraceSetting(readPortTraceSetting(*settings_));
    // Settings are applied only when the port is closed; an open port keeps the settings it has.
    if (!comm_.isOpen())
        applyPortSettings(comm_, saved_);
    QDialog::done(result);
}

// The close box during a search ends the search, then closes the dialog.
void TConfigureCOM::closeEvent(QCloseEvent* event) {
    if (searching_) {
        // The window stays open until the search has ended and done finishes the close.
        event->ignore();
        done(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

// Escape ends a running search instead of closing the dialog.
void TConfigureCOM::reject() {
    if (searching_) {
        Cancel2BtnClick();
        return;
    }
    QDialog::reject();
}

void TConfigureCOM::Cancel2BtnClick() {
    // Only the flag is raised. The worker sees it through SearchInteraction::cancelRequested, and
    // the dialog unlocks when the search's onEnd runs.
    stop_ = true;
}

void TConfigureCOM::setSearching(bool on) {
    searching_ = on;
    // While searching, the port group and the trace controls are locked. The baud group returns to
    // the state it had before the search, which may already have been disabled.
    COMPortGrp->setEnabled(!on);
    for (QWidget* w : {static_cast<QWidget*>(TraceChk), static_cast<QWidget*>(TraceEdit),
                       static_cast<QWidget*>(TraceBtn)})
        w->setEnabled(!on);
    BaudRateGrp->setEnabled(on ? false : baudGroupWasEnabled_);
    // OK, Cancel and Auto Find wait until the search is over: each would reach into it.
    OKBtn->setEnabled(!on);
    CancelBtn->setEnabled(!on);
    FindBtn->setEnabled(!on);
    PanelFind->setVisible(on);
    if (on)
        Cancel2Btn->setFocus();
}

void TConfigureCOM::FindBtnClick() {
    // Refused while any job uses the worker, not only this dialog's own search.
    if (searching_ || operations_.busy())
        return;
    // The search runs on the worker thread; what it shows in the dialog is done on the window
    // thread.
    AutoFindOptions options;
    // The options are captured by value in the job below, so the search sees these values as they
    // were at the click.
    options.baudGroupEnabled = BaudRateGrp->isEnabled();
    options.notFoundText = notFoundText_;
    options.onSelect = [this](ComSelection s) {
        // Each selection the search reaches is shown through the window thread, never from the
        // worker.
        operations_.callOnWindowThread([&] { setSelection(s); });
    };
    // The dialog is locked before the worker starts: OK or Cancel taken in between would
    // reach into the search.
    baudGroupWasEnabled_ = BaudRateGrp->isEnabled();
    stop_ = false;
    setSearching(true);
    // When autoFind reports its end, the dialog is unlocked on the window thread.
    options.onEnd = [this] { operations_.callOnWindowThread([this] { setSearching(false); }); };
    // An empty text table stands in when no language has been applied.
    static const TLStr noTexts;
    const TLStr& texts = texts_ ? *texts_ : noTexts;
    // The search starts from the choice shown now.
    const ComSelection from = selection();
    // The port is traced with the setting the controls show at this moment. The first function
    // runs the search on the worker; the second gets the job's failure, if any.
    startOnPort(
        operations_, comm_, traceSetting(), "Auto Find", texts,
        [this, from, options](SerialPort& port, UserInteraction& worker) {
            // Wraps the worker's interaction for this call only, so the panel's Cancel reaches
            // each probe.
            SearchInteraction search(worker, stop_);
            autoFind(port, from, probe_, search, options);
        },
        [this](std::exception_ptr failure) {
            if (searching_) // the clean-up failed ("15: ERROR"): never leave the dialog locked
                setSearching(false);
            showAdapter(); // with what the search's last open made of the latency timer
            // Rethrown only after the dialog is unlocked and the adapter line updated.
            if (failure)
                std::rethrow_exception(failure);
        });
}

} // namespace zarn
