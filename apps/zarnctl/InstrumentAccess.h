// SPDX-License-Identifier: GPL-3.0-or-later
// What the instrument commands of zarnctl share: the port named on the command line, and the
// user as a terminal (progress bar on a terminal, plain lines otherwise, Ctrl-C cancels).
#pragma once

#include "Command.h"
#include "OutputArgument.h"
#include "TerminalInteraction.h"
#include "core/comm/AnswerTiming.h"
#include "core/comm/ComConfiguration.h"
#include "core/comm/PortNames.h"
#include "core/comm/PortTrace.h"
#include "core/comm/SerialAdapter.h"
#include "core/comm/VaComm.h"
#include "core/instrument/AutoFind.h"
#include "core/instrument/InstrumentCommands.h"
#include "core/session/ProgramSession.h"

#include <array>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>

namespace zarnctl {

// Progress on standard error, and the question whether to try transfer mode again answered
// "try again" a given number of times, then "stop". Ctrl-C sets the cancel flag, so the instrument
// is left properly; one that came before the command began still counts.
//
// On a terminal the progress is one line rewritten in place (a bar, the percentage, the
// records received of those counted, the step); elsewhere it is a line per step and quarter,
// or nothing at all.
class InstrumentInteraction : public TerminalInteraction {
public:
    enum class PipedProgress { Lines, None };
    InstrumentInteraction(std::ostream& err, int retries,
                          PipedProgress piped = PipedProgress::Lines);
    ~InstrumentInteraction() override;

    zarn::ModalResult messageDlg(std::string_view message, zarn::DialogType type,
                                 zarn::ButtonSet buttons, int helpContext = 0) override;
    bool askRetryTransfer(std::string_view question) override;
    void progressShow(std::string_view caption) override;
    void progressLabels(std::string_view label1, std::string_view label2) override;
    void progressPosition(int percent) override;
    void progressHide() override;
    void progressCount(int done, int total) override;
    bool cancelRequested() const override;
    void clearCancel() override;

    // Whether Ctrl-C was pressed (or SIGTERM or SIGHUP came) during the run.
    bool interrupted() const;
    // The exit status of an interrupted run: 128 and the signal's number (130 for Ctrl-C).
    int interruptedStatus() const;

private:
    void endBarLine();
    void drawBar();

    std::ostream& err_;
    int retriesLeft_;
    bool tty_;
    bool pipedLines_;
    bool shown_ = false;
    bool barDrawn_ = false;
    std::string label_;
    int percent_ = -1;
    int done_ = -1; // records received of `total_`; -1 when the step counts none
    int total_ = 0;
    std::chrono::steady_clock::time_point drawnAt_{};
    bool commandBegun_ = false;
    int clearedAt_ = 0;                        // Ctrl-C presses before the last clear
    std::array<struct sigaction, 3> before_{}; // the handlers put back at the end
};

// The exit status of a run that Ctrl-C ended early (see interruptedStatus() for the others).
inline constexpr int InterruptedStatus = 130;
// --retries: more answers of "try again" than anybody waits for.
inline constexpr int MaxRetries = 10000;
// --baud: the fastest line speed a Linux serial driver is asked for.
inline constexpr int MaxLineSpeed = 4000000;

// The exit status of a reception: 0 every record arrived, 3 records missing, 4 transfer mode
// not entered, 5 the device went away, 130 interrupted by Ctrl-C, 1 other failures.
int receptionStatus(const zarn::ReceiveOutcome& outcome, bool interrupted);

// How many records came of those counted: "30 of 31 records"; "30 records (the instrument
// counted 0)" when more came than the instrument counted.
std::string receivedRecords(const zarn::ReceiveOutcome& outcome);

// The port of the session set up from --port (COM1..COM16 through the port map of ZARN.INI,
// or a device path) and --baud (else the SETUP choice of ZARN.INI). A COM name outside
// COM1..COM16 and a --baud that is no number are UsageErrors; PORTS keys that name no item
// are reported on `err` as ignored.
void preparePort(zarn::ProgramSession& session, zarn::TVaComm& port, const ParsedArgs& args,
                 std::ostream& err);

// The COM items of the machine and of ZARN.INI; PORTS keys that name no item are reported on
// `err` as ignored.
zarn::ComPortMap loadPortMap(zarn::ProgramSession& session, std::ostream& err);

// --retries N (0 when not given).
int retriesOption(const ParsedArgs& args);

// --trace FILE: the trace of the line (core/comm/PortTrace.h), started before anything is
// asked of the instrument and headed by `command`; nothing without the option. Call it once
// every other argument is checked, so that a refused command makes no trace file. An empty
// FILE is a UsageError, and so is one that is a port, an input or another output of `files`
// (checkNamedFiles); a FILE that cannot be written is a CommandError.
std::unique_ptr<zarn::PortTrace> traceOption(const ParsedArgs& args, std::string_view command,
                                             CommandFiles files);
// The adapter behind `device` (core/comm/SerialAdapter.h) as one line "Adapter: ..." on `out`,
// and on `err` the line that says when its latency timer stays high, with the udev rule;
// nothing for a device sysfs does not know (a pseudo-terminal).
void reportAdapter(const std::string& device, const zarn::LowLatency& latency, std::ostream& out,
                   std::ostream& err);

// After a reception whose answers took clearly longer than the line needs (AnswerTiming::slow),
// one line on `err` that says so, names the adapter behind `device` and points to its latency
// timer; nothing otherwise.
void reportSlowAnswers(const std::string& device, const zarn::LowLatency& latency,
                       const zarn::AnswerTiming& timing, std::ostream& err);

// After the command: says on `err` when the trace stopped early (a full disk) or left events
// out (a FIFO whose reader fell behind).
void reportTrace(const zarn::PortTrace* trace, std::string_view command, std::ostream& err);

} // namespace zarnctl
