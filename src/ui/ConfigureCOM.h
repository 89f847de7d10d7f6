// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration > COM Port: which of COM1 .. COM16 and which speed the program uses. Each COM
// item shows the device it stands for on this machine. OK stores the choice in ZARN.INI;
// however the dialog closes, the port gets the last confirmed choice (so Cancel discards).
// Auto Find asks every port at every speed until an instrument answers; its panel's Cancel
// ends the search. The trace check box and its file are the trace of the line for support
// (section TRACE of ZARN.INI, stored by OK); Auto Find is traced as the box shows it. Below
// the groups, AdapterLab names the adapter behind the chosen item (core/comm/SerialAdapter.h),
// with the udev rule when the port's last open could not lower its latency timer.
#pragma once

#include "core/base/IniFile.h"
#include "core/comm/PortTrace.h"
#include "core/comm/VaComm.h"
#include "core/instrument/AutoFind.h"

#include <QDialog>
#include <atomic>
#include <optional>

class QButtonGroup;
class QCloseEvent;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zarn {

class JobRunner;
class ProgramSession;
class TLStr;
class UserInteraction;

class TConfigureCOM : public QDialog {
    Q_OBJECT
public:
    TConfigureCOM(TVaComm& comm, JobRunner& operations, QWidget* parent = nullptr);

    // Where OK writes SETUP COM and BAUD and the trace setting; the trace controls show what
    // it holds.
    void setSettings(PrivateProfile settings);
    // Shows the device path of each COM item, and the adapter of the chosen one.
    void setPortMap(const ComPortMap& map);
    // The dialogue steps Auto Find uses to ask for an instrument. They are given the search's
    // interaction, whose cancel flag the search panel's Cancel raises.
    void setProbe(TransferModeProbe probe) { probe_ = std::move(probe); }
    // Captions from the language; also the message shown when Auto Find finds nothing.
    void applyLanguage(const TLStr& texts);
    void setNotFoundText(std::string text) { notFoundText_ = std::move(text); }

    // Configuration › COM Port: the session's settings, COM items and choice, in its
    // language; the session takes the choice the dialog ends with.
    void editPortChoice(ProgramSession& session);

    ComSelection selection() const;
    void setSelection(ComSelection selection);
    // What the trace controls show.
    PortTraceSetting traceSetting() const;
    void setTraceSetting(const PortTraceSetting& setting);
    bool searching() const { return searching_; }

    QGroupBox* COMPortGrp = nullptr;
    QGroupBox* BaudRateGrp = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* FindBtn = nullptr;
    QWidget* PanelFind = nullptr;
    QLabel* SearchLab = nullptr;
    QLabel* WaitLab = nullptr;
    QPushButton* Cancel2Btn = nullptr;
    QCheckBox* TraceChk = nullptr;
    QLineEdit* TraceEdit = nullptr;
    QPushButton* TraceBtn = nullptr;
    QLabel* AdapterLab = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OKBtnClick();
    void FindBtnClick();
    void Cancel2BtnClick();
    void TraceBtnClick();
    void TraceChkClick(bool checked);
    void setSearching(bool on);
    void showAdapter();

    TVaComm& comm_;
    JobRunner& operations_;
    std::optional<PrivateProfile> settings_;
    TransferModeProbe probe_;
    std::string notFoundText_;
    const TLStr* texts_ = nullptr;
    QButtonGroup* ports_ = nullptr;
    QButtonGroup* bauds_ = nullptr;
    QLabel* paths_[ComPortItemCount] = {};
    ComPortMap map_;
    ComSelection saved_;
    bool searching_ = false;
    std::atomic<bool> stop_{false}; // Cancel of the search, read by the worker
    bool baudGroupWasEnabled_ = true;
};

} // namespace zarn
