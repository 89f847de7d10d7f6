// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/PortTrace.h"

#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/comm/InstrumentFrames.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace zarn {

namespace {

// The indent of a trace's byte rows: under the text after the time.
constexpr size_t RowIndent = 14;

// "HH:MM:SS.mmm" of now, or with the date in front.
std::string now(bool withDate) {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(t);
    // The milliseconds within the current second, taken from the same instant as the seconds.
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    std::tm local{};
    char text[40] = "";
    // If the conversion fails, text stays empty and the line carries only the fraction, or nothing
    // in the dated form.
    if (::localtime_r(&seconds, &local))
        std::strftime(text, sizeof text, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    std::string out(text);
    // Only the time-only form gets milliseconds. The dated form heads the trace once.
    if (!withDate) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms));
        out += fraction;
    }
    return out;
}

std::string plural(size_t n, std::string_view what) {
    // For example, 1 gives "1 byte", and 0 or 5 give "0 bytes" and "5 bytes".
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

} // namespace

std::string_view dialogueStep(std::string_view command) {
    struct Step {
        std::string_view command;
        std::string_view name;
    };
    // The enter and leave commands carry a zero fourth byte, so only their first three bytes are
    // compared, like those of the sent bytes.
    static constexpr std::array<Step, 6> steps{{
        {frames::EnterTransferMode.substr(0, 3), "enter transfer mode"},
        {frames::LeaveTransferMode.substr(0, 3), "leave transfer mode"},
        {frames::Identify, "identify"},
        {frames::CountRecords, "count records"},
        {frames::StartSending, "start sending"},
        {frames::NextRecord, "next record"},
    }};
    // A write shorter than three bytes, or one starting with an unknown command, matches nothing
    // and is labelled "sent".
    for (const auto& s : steps)
        if (command.substr(0, 3) == s.command)
            return s.name;
    return "sent";
}

std::string lineDescription(const LineSettings& line) {
    static constexpr std::array<std::string_view, 5> parities{
        "no parity", "odd parity", "even parity", "mark parity", "space parity"};
    static constexpr std::array<std::string_view, 3> stops{"1 stop bit", "1.5 stop bits",
                                                           "2 stop bits"};
    const auto index = [](auto value) { return static_cast<size_t>(value); };
    // Data bits are 4 plus the enumeration index, so db8 (index 4) reads "8 data bits".
    std::string out = std::to_string(line.speed()) + " baud, " +
                      std::to_string(4 + static_cast<int>(line.databits)) + " data bits";
    // The index checks keep a value outside the name tables from reading past them. Such a part is
    // then omitted.
    if (index(line.parity) < parities.size())
        out += ", " + std::string(parities[index(line.parity)]);
    if (index(line.stopbits) < stops.size())
        out += ", " + std::string(stops[index(line.stopbits)]);
    const TVaFlowControl& flow = line.flowControl;
    if (flow.outCtsFlow)
        out += ", CTS flow control";
    if (flow.xonXoffIn || flow.xonXoffOut)
        out += ", XON/XOFF";
    return out;
}

// Sixteen bytes per row: hex pairs, then the bytes as text. An empty input gives an empty string.
std::string hexRows(std::string_view bytes, size_t indent) {
    constexpr size_t PerRow = 16;
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    // Reserves enough room for every row: the indent, three characters per hex byte, the text
    // column, and the separator and newline.
    out.reserve((bytes.size() / PerRow + 1) * (indent + 4 * PerRow + 3));
    for (size_t at = 0; at < bytes.size(); at += PerRow) {
        const std::string_view row = bytes.substr(at, PerRow);
        out.append(indent, ' ');
        for (size_t i = 0; i < PerRow; ++i) {
            if (i < row.size()) {
                const auto b = static_cast<unsigned char>(row[i]);
                out += Digits[b >> 4];
                out += Digits[b & 0xF];
                out += ' ';
            } else {
                // A short last row is padded with three spaces per missing byte, so its text
                // column lines up with full rows.
                out += "   ";
            }
        }
        out += ' ';
        for (char c : row)
            out += c >= 0x20 && c < 0x7F ? c : '.';
        out += '\n';
    }
    return out;
}

// --- the trace ---------------------------------------------------------------------------

PortTrace::PortTrace(const std::string& path, std::string_view title,
                     const std::vector<std::string>& inputs)
    : file_(path, TraceMark, inputs, AppendFile::StreamWrites::Drop) {
    // The header line carries the date once. Later events carry only the time.
    file_.write("# " + now(true) + "  " + std::string(title) + "\n");
}

void PortTrace::event(std::string_view what, std::string_view bytes, bool withBytes) {
    // A trace whose file failed records nothing more.
    if (!file_.ok())
        return;
    // One write per event: what a crash leaves ends with a whole event.
    std::string text = now(false) + "  " + std::string(what) + "\n";
    if (withBytes)
        text += hexRows(bytes, RowIndent);
    // After events were left out, the line that says so goes out with the next event, in the
    // same write: both or neither.
    if (dropped_ > 0)
        text = now(false) + "  " + plural(dropped_, "event") +
               " left out: the trace's reader fell behind\n" + text;
    // A Written event clears the count of left-out events. A Dropped one, including any notice it
    // carried, adds to it. A Failed one changes neither count.
    switch (file_.offer(text)) {
    case AppendFile::Offered::Written:
        dropped_ = 0;
        break;
    case AppendFile::Offered::Dropped:
        ++dropped_;
        ++droppedTotal_;
        break;
    case AppendFile::Offered::Failed:
        break;
    }
}

void PortTrace::opened(std::string_view device, const LineSettings& line,
                       const LowLatency& latency) {
    // Received bytes that arrive before any write are labelled with this step.
    step_ = "before any command";
    event("open " + std::string(device) + ": " + lineDescription(line));
    event(lowLatencyText(latency));
}

void PortTrace::lineChanged(const LineSettings& line) {
    event("line: " + lineDescription(line));
}

void PortTrace::closed() {
    event("close");
}

void PortTrace::sent(std::string_view bytes) {
    // Each write sets the step that labels the bytes received after it. For example, replies after
    // "MRE" read "next record  received ...".
    step_ = std::string(dialogueStep(bytes));
    event(step_ + "  sent " + plural(bytes.size(), "byte"), bytes, true);
}

void PortTrace::received(std::string_view bytes) {
    event(step_ + "  received " + plural(bytes.size(), "byte"), bytes, true);
}

void PortTrace::purged() {
    event("purge: waiting bytes discarded");
}

void PortTrace::lost() {
    event("the line was lost (the device went away)");
}

void PortTrace::failed(std::string_view error) {
    event("error: " + std::string(error));
}

// --- the traced port ---------------------------------------------------------------------

template <typename F>
decltype(auto) TracedPort::traced(F&& operation) {
    // A comm error first records a loss of the device, if any, then the error text, and is
    // rethrown unchanged. Other exceptions pass without a trace event.
    try {
        return operation();
    } catch (const EVaCommError& e) {
        noteLost();
        trace_.failed(e.what());
        throw;
    }
}

void TracedPort::noteLost() {
    // lostNoted_ keeps a vanished device to one event per open. open() resets it.
    if (!lostNoted_ && port_.deviceLost()) {
        lostNoted_ = true;
        trace_.lost();
    }
}

void TracedPort::open() {
    traced([&] { port_.open(); });
    // Reached only when the open succeeded. A throwing open leaves just the error event in the
    // trace.
    lostNoted_ = false;
    trace_.opened(port_.devicePath(), port_.lineSettings(), port_.lowLatency());
}

void TracedPort::close() {
    // The close event is recorded only for an open port, but port_.close() runs in either case.
    if (port_.isOpen())
        trace_.closed();
    port_.close();
}

void TracedPort::setLineSettings(const LineSettings& line) {
    traced([&] { port_.setLineSettings(line); });
    // Changing settings on a closed port records nothing.
    if (port_.isOpen())
        trace_.lineChanged(line);
}

int TracedPort::inputCount() {
    return traced([&] { return port_.inputCount(); });
}

int TracedPort::readBytes(uint8_t* buffer, int n) {
    const int got = traced([&] { return port_.readBytes(buffer, n); });
    // Only bytes actually read are traced, and a read of nothing adds no event.
    if (got > 0)
        trace_.received(
            std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got)));
    // Checked even after a read of 0, which on this port can mean the device went away.
    noteLost();
    return got;
}

int TracedPort::writeBytes(const uint8_t* buffer, int n) {
    const int sent = traced([&] { return port_.writeBytes(buffer, n); });
    // Only the bytes the port accepted are traced, and they set the dialogue step.
    if (sent > 0)
        trace_.sent(
            std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(sent)));
    return sent;
}

void TracedPort::purgeAll() {
    // The purge is recorded before it runs, so it shows even when the purge then throws.
    if (port_.isOpen())
        trace_.purged();
    traced([&] { port_.purgeAll(); });
}

void TracedPort::waitForInput(int timeoutMs) {
    // Not wrapped in traced, so an exception from this wait adds no error event. A loss is still
    // noted after a normal return.
    port_.waitForInput(timeoutMs);
    noteLost();
}

// --- the desktop's setting ---------------------------------------------------------------

PortTraceSetting readPortTraceSetting(const PrivateProfile& settings) {
    PortTraceSetting s;
    // Only the exact value "1" turns tracing on.
    s.on = settings.read("TRACE", "On", "0") == "1";
    s.file = settings.read("TRACE", "File", "");
    return s;
}

void writePortTraceSetting(const PrivateProfile& settings, const PortTraceSetting& setting) {
    settings.write("TRACE", "On", setting.on ? "1" : "0");
    settings.write("TRACE", "File", setting.file);
}

namespace {

void sayNotWritten(const std::string& file, const std::string& reason, UserInteraction& ui,
                   const TLStr& texts) {
    // The file name and a colon precede the reason only when there is a file name.
    ui.messageDlg(ownKeyText(texts, "TraceNotWritten_40") + text::CR +
                      (file.empty() ? "" : file + ": ") + reason,
                  DialogType::Error, {DialogButton::Ok});
}

} // namespace

const std::string* portNamedByTrace(const std::string& file,
                                    const std::vector<std::string>& ports) {
    // Empty paths, such as COM items with no device, are skipped. The pointer returned points into
    // ports, so it lives only as long as that vector.
    for (const auto& port : ports)
        if (!port.empty() && sameFileName(file, port))
            return &port;
    return nullptr;
}

std::unique_ptr<PortTrace> startTrace(const PortTraceSetting& setting,
                                      const std::vector<std::string>& ports, std::string_view title,
                                      UserInteraction& ui, const TLStr& texts) {
    // Tracing switched off returns no trace and tells the user nothing.
    if (!setting.on)
        return nullptr;
    if (setting.file.empty()) {
        // A missing file name is reported with the message for a file that does not exist.
        sayNotWritten("", writeFailure("open", ENOENT).message, ui, texts);
        return nullptr;
    }
    // Refuses a trace file that names one of the serial ports, so the trace never writes into a
    // device.
    if (const std::string* port = portNamedByTrace(setting.file, ports)) {
        sayNotWritten(setting.file, ownKeyText(texts, "TraceIsThePort_40") + " " + *port, ui,
                      texts);
        return nullptr;
    }
    // A file that cannot be opened is reported here, and the caller gets no trace.
    auto trace = std::make_unique<PortTrace>(setting.file, title);
    if (!trace->ok()) {
        sayNotWritten(setting.file, trace->result().message, ui, texts);
        return nullptr;
    }
    return trace;
}

void endTrace(const PortTrace* trace, UserInteraction& ui, const TLStr& texts) {
    // Reports a trace whose writing failed during the run. A null trace, or one still working,
    // says nothing.
    if (trace && !trace->ok())
        sayNotWritten(trace->target(), trace->result().message, ui, texts);
}

} // namespace zarn
