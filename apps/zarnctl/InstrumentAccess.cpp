// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstrumentAccess.h"

#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/lang/TextEncoding.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace zarnctl {

namespace {

// Adapts the terminal interaction to long instrument operations. On a terminal it draws a progress
// bar on stderr; when piped, and if asked, it prints plain lines. It answers retry questions from
// a fixed budget and turns SIGINT, SIGTERM and SIGHUP into a cancel request. The signal handler
// only increments a shared counter: cancelRequested compares it with the count at the last clear,
// while interrupted asks whether any signal came at all. Free helpers map reception outcomes to
// exit statuses, parse the port, retry and trace options, and report the adapter, slow answers and
// trace losses.
std::atomic<int> interrupts{0};
std::atomic<int> lastSignal{SIGINT};

// Ctrl-C, SIGTERM and SIGHUP all cancel: the instrument is left properly and the command's
// own files are tidied up by the usual paths.
constexpr std::array<int, 3> CancelSignals{SIGINT, SIGTERM, SIGHUP};

// Only atomic operations happen here; output and cleanup are left to the code that polls the
// counter.
extern "C" void onInterrupt(int sig) {
    lastSignal.store(sig);
    interrupts.fetch_add(1);
}

// A line break would split the bar's single redrawn line or the one-line-per-step output, so each
// becomes a space.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace

InstrumentInteraction::InstrumentInteraction(std::ostream& err, int retries, PipedProgress piped)
    : TerminalInteraction(err), err_(err), retriesLeft_(retries), tty_(::isatty(2) == 1),
      pipedLines_(piped == PipedProgress::Lines) {
    // Resetting the shared counters lets a later interaction in the same process start
    // uncancelled.
    interrupts = 0;
    lastSignal = SIGINT;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < CancelSignals.size(); ++i)
        ::sigaction(CancelSignals[i], &sa, &before_[i]);
}

InstrumentInteraction::~InstrumentInteraction() {
    // The bar line is finished before the handlers are restored, so any later output starts on a
    // fresh line.
    endBarLine();
    for (size_t i = 0; i < CancelSignals.size(); ++i)
        ::sigaction(CancelSignals[i], &before_[i], nullptr);
}

zarn::ModalResult InstrumentInteraction::messageDlg(std::string_view message, zarn::DialogType type,
                                                    zarn::ButtonSet buttons, int helpContext) {
    // Ending the bar first keeps the message off the half-drawn progress line.
    endBarLine();
    return TerminalInteraction::messageDlg(message, type, buttons, helpContext);
}

bool InstrumentInteraction::askRetryTransfer(std::string_view question) {
    // The question is shown as a message; the answer is the one --retries gave.
    messageDlg(question, zarn::DialogType::Error, {zarn::DialogButton::Ok});
    // A pending cancel stops retrying even with retries left, and each retry uses up one:
    // --retries 2 allows two further tries.
    if (retriesLeft_ > 0 && !cancelRequested()) {
        --retriesLeft_;
        err_ << "zarnctl: trying again\n";
        return true;
    }
    return false;
}

void InstrumentInteraction::progressShow(std::string_view caption) {
    shown_ = true;
    // A value of -1 means no figure yet, so the next position or count always counts as a change.
    percent_ = -1;
    done_ = -1;
    if (!tty_ && pipedLines_ && !caption.empty())
        err_ << oneLine(caption) << '\n';
}

void InstrumentInteraction::progressLabels(std::string_view, std::string_view label2) {
    // An unchanged label draws nothing, so repeated calls cost no output.
    if (label2 == label_)
        return;
    label_ = oneLine(label2);
    done_ = -1; // a new step counts anew
    if (tty_) {
        drawBar();
    } else if (pipedLines_ && !label_.empty()) {
        err_ << label_ << '\n';
    }
}

void InstrumentInteraction::progressPosition(int percent) {
    if (percent == percent_)
        return;
    const int before = percent_;
    percent_ = percent;
    if (tty_)
        drawBar();
    else if (pipedLines_ && (percent / 25 != before / 25 || before < 0))
        err_ << percent << "%\n";
}

void InstrumentInteraction::progressCount(int done, int total) {
    if (done == done_ && total == total_)
        return;
    done_ = done;
    total_ = total;
    // The figures change with every record; a few redraws a second are enough to read them.
    if (tty_ && (done == total ||
                 std::chrono::steady_clock::now() - drawnAt_ >= std::chrono::milliseconds(100)))
        drawBar();
}

void InstrumentInteraction::progressHide() {
    endBarLine();
    shown_ = false;
}

bool InstrumentInteraction::cancelRequested() const {
    // Signals counted before the last clear are ignored here; interrupted() still sees them.
    return interrupts.load() > clearedAt_;
}

void InstrumentInteraction::clearCancel() {
    // A Ctrl-C before the command began still counts: the user wants out. Later clears (the
    // tree rebuild after a cancelled reception) start afresh, so that the rows that came
    // all get their place in the tree.
    if (!commandBegun_) {
        commandBegun_ = true;
        return;
    }
    clearedAt_ = interrupts.load();
}

bool InstrumentInteraction::interrupted() const {
    // Every signal since construction counts, cleared or not, so a command that carried on after a
    // cancel still exits as interrupted.
    return interrupts.load() > 0;
}

int InstrumentInteraction::interruptedStatus() const {
    // This follows the shell convention: SIGINT, signal 2 on Linux, gives 130.
    return 128 + lastSignal.load();
}

void InstrumentInteraction::drawBar() {
    if (!shown_)
        return;
    // Before the first position percent_ is -1, which is drawn as 0%. At 45 percent, filled is 45
    // * 30 / 100 = 13 hashes, followed by 17 spaces.
    const int p = std::max(0, percent_);
    const int width = 30;
    const int filled = p * width / 100;
    err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(width - filled), ' ') << "] " << p << "%  ";
    if (done_ >= 0)
        err_ << done_ << '/' << total_ << "  ";
    // The "\r" returns to the start of the line, and ESC [K erases whatever a longer earlier
    // drawing left to the right.
    err_ << label_ << "\x1b[K" << std::flush;
    drawnAt_ = std::chrono::steady_clock::now();
    barDrawn_ = true;
}

void InstrumentInteraction::endBarLine() {
    if (barDrawn_)
        err_ << '\n';
    barDrawn_ = false;
}

// Outcomes that leave no usable reception are mapped first, regardless of signals, except that
// NotEntered becomes the interrupted status when a signal came. Otherwise an interrupt outranks
// the outcome, so even a complete reception cut short by Ctrl-C reports InterruptedStatus.
int receptionStatus(const zarn::ReceiveOutcome& outcome, bool interrupted) {
    using Status = zarn::ReceiveOutcome::Status;
    switch (outcome.status) {
    case Status::PortNotOpened:
    case Status::Declined:
        return 1;
    case Status::NotEntered:
        return interrupted ? InterruptedStatus : 4;
    case Status::DeviceLost:
        return 5;
    default:
        break;
    }
    if (interrupted)
        return InterruptedStatus;
    switch (outcome.status) {
    case Status::Received:
        return 0;
    case Status::RecordsMissing:
        return 3;
    default:
        return 1;
    }
}

std::string receivedRecords(const zarn::ReceiveOutcome& outcome) {
    const std::string received = std::to_string(outcome.received);
    // The instrument may send more records than it announced, and then the count is stated apart:
    // 5 received with 3 counted reads "5 records (the instrument counted 3)", while 2 of 3 reads
    // "2 of 3 records".
    if (outcome.received > outcome.count)
        return received + (outcome.received == 1 ? " record" : " records") +
               " (the instrument counted " + std::to_string(outcome.count) + ")";
    return received + " of " + std::to_string(outcome.count) + " records";
}

namespace {

void warnIgnoredKeys(const std::vector<std::string>& keys, const zarn::PrivateProfile& settings,
                     std::ostream& err) {
    for (const auto& key : keys)
        err << "zarnctl: warning: " << key << " in section PORTS of " << settings.path()
            << " is ignored: the ports are COM1 to COM16\n";
}

} // namespace

zarn::ComPortMap loadPortMap(zarn::ProgramSession& session, std::ostream& err) {
    const auto& settings = session.program().settings();
    warnIgnoredKeys(zarn::ComPortMap::ignoredOverrideKeys(settings), settings, err);
    return session.portMap();
}

void preparePort(zarn::ProgramSession& session, zarn::TVaComm& port, const ParsedArgs& args,
                 std::ostream& err) {
    zarn::PortRequest request;
    request.port = args.value("--port");
    // An empty --port counts as missing.
    if (!request.port || request.port->empty())
        throw UsageError("--port COMn|PATH is needed");
    if (const auto baud = args.value("--baud"))
        request.speed = numberOption("--baud", *baud, 1, MaxLineSpeed);
    session.setPortRequest(request);
    // Request errors from the session come from the given --port or --baud, so they become usage
    // errors.
    try {
        const auto prepared = session.preparePort(port);
        warnIgnoredKeys(prepared.ignoredOverrideKeys, session.program().settings(), err);
    } catch (const zarn::PortRequestError& e) {
        throw UsageError(e.what());
    }
}

int retriesOption(const ParsedArgs& args) {
    const auto r = args.value("--retries");
    // Without --retries no transfer is retried.
    return r ? numberOption("--retries", *r, 0, MaxRetries) : 0;
}

std::unique_ptr<zarn::PortTrace> traceOption(const ParsedArgs& args, std::string_view command,
                                             CommandFiles files) {
    const auto file = args.value("--trace");
    if (!file)
        return nullptr;
    if (file->empty())
        throw UsageError("--trace FILE needs a file name");
    // The trace is checked together with the command's other named files before it is created.
    files.outputs.push_back({"--trace", *file});
    checkNamedFiles(files);
    auto trace = std::make_unique<zarn::PortTrace>(*file, command);
    // A trace that cannot be opened stops the command before the port is used, which the message
    // tells the user.
    if (!trace->ok())
        throw CommandError("cannot write the trace " + zarn::escapeControls(*file) + ": " +
                           trace->result().message + "; nothing was asked of the instrument");
    return trace;
}

void reportAdapter(const std::string& device, const zarn::LowLatency& latency, std::ostream& out,
                   std::ostream& err) {
    // No device path means no sysfs lookup, and an adapter that sysfs does not name prints
    // nothing.
    if (device.empty())
        return;
    const auto adapter = zarn::readSerialAdapter(device, zarn::sysfsRoot());
    if (!adapter)
        return;
    out << "Adapter: " << zarn::adapterLine(*adapter, latency) << '\n';
    if (const std::string advice = zarn::latencyAdvice(*adapter, latency); !advice.empty())
        err << "zarnctl: " << advice << '\n';
}

void reportSlowAnswers(const std::string& device, const zarn::LowLatency& latency,
                       const zarn::AnswerTiming& timing, std::ostream& err) {
    if (!timing.slow())
        return;
    // Values are rounded to whole milliseconds: 12.6 becomes "13 ms".
    const auto ms = [](double value) { return std::to_string(std::lround(value)) + " ms"; };
    err << "zarnctl receive: the instrument's answers took " << ms(timing.answerMs)
        << " each, where the line needs " << ms(timing.lineMs) << "; ";
    const auto adapter =
        device.empty() ? std::nullopt : zarn::readSerialAdapter(device, zarn::sysfsRoot());
    if (!adapter) {
        err << "the adapter behind " << (device.empty() ? "the port" : device)
            << " (which sysfs does not name) may hold them back: see its latency setting (a "
               "USB-serial adapter's latency timer, 1 ms is the quickest)\n";
        return;
    }
    err << "the adapter " << zarn::adapterLine(*adapter, latency) << " holds them back";
    // The timer file is named only when sysfs shows a latency timer; otherwise only the general
    // advice is given.
    if (adapter->latencyTimerMs)
        err << ": its latency timer (" << zarn::latencyTimerFile(*adapter)
            << ") at 1 ms makes reception quicker";
    else
        err << ": see its latency setting (1 ms is the quickest)";
    err << '\n';
    if (const std::string advice = zarn::latencyAdvice(*adapter, latency); !advice.empty())
        err << "zarnctl: " << advice << '\n';
}

void reportTrace(const zarn::PortTrace* trace, std::string_view command, std::ostream& err) {
    if (!trace)
        return;
    if (!trace->ok())
        err << command << ": the trace " << trace->target()
            << " stopped early: " << trace->result().message << '\n';
    // Each check stands alone, so a trace that both stopped early and dropped events reports both
    // lines.
    if (const size_t dropped = trace->droppedEvents())
        err << command << ": the trace " << trace->target() << " fell behind its reader; "
            << dropped << (dropped == 1 ? " event was" : " events were") << " left out\n";
}

} // namespace zarnctl
