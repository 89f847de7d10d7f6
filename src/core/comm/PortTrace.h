// SPDX-License-Identifier: GPL-3.0-or-later
// A trace of the serial line for support: every byte sent and received, with the time and the
// dialogue step, as text a person reads.
//
// Off, it costs nothing: the instrument commands then get the port itself. On, the command
// gets a TracedPort, which passes every operation to the port and writes what went by into
// the trace. The step is the command most recently sent ("enter transfer mode" after MRD),
// so the answers are read under the step they answer; what arrives before any command is
// read under "before any command".
//
// The trace is appended to (AppendFile): a program that crashes or is killed while the
// instrument hangs leaves everything up to that moment, and a second command adds to the
// same file. A file that does not begin with TraceMark is never written into. A trace into a
// FIFO or device never holds the dialogue up: when its reader falls behind, whole events are
// left out, and a line says how many once there is room again.
//
//   # zarn port trace
//   # 2026-12-13 18:20:01  zarnctl receive
//   18:20:01.123  open /dev/ttyUSB0: 115200 baud, 8 data bits, no parity, 2 stop bits
//   18:20:01.123  low latency: on until close
//   18:20:01.125  enter transfer mode  sent 4 bytes
//                 4D 52 44 00                                       MRD.
//   18:20:01.131  enter transfer mode  received 5 bytes
//                 53 45 52 00 00                                    SER..
//   18:20:04.002  the line was lost (the device went away)
//   18:20:04.002  error: Write error (5), Input/output error
//   18:20:04.003  close
#pragma once

#include "core/base/AppendFile.h"
#include "core/comm/SerialPort.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class PrivateProfile;
class TLStr;
class UserInteraction;

// The first line of every trace file.
inline constexpr std::string_view TraceMark = "# zarn port trace\n";

// The dialogue step a command starts, by its first three bytes ("MRD" gives "enter transfer
// mode"); other bytes give "sent".
std::string_view dialogueStep(std::string_view command);

// The line as the trace names it: "9600 baud, 8 data bits, no parity, 2 stop bits" and the
// flow control when there is any.
std::string lineDescription(const LineSettings& line);

// Bytes as the trace shows them: rows of 16, each the hexadecimal values and then the bytes
// themselves (printable ASCII as it is, every other byte as "."), indented by `indent`.
std::string hexRows(std::string_view bytes, size_t indent);

class PortTrace {
public:
    // Starts a trace in `path` (appended to; see the top of this file) with a heading that
    // names the date, the time and `title` (who traces: "zarnctl receive", "Receive Results").
    // Names in `inputs` are refused as the target. ok() says whether it could be started.
    PortTrace(const std::string& path, std::string_view title,
              const std::vector<std::string>& inputs = {});

    bool ok() const { return file_.ok(); }
    // The first failure ("open: Permission denied"); nothing more is written after it.
    const WriteResult& result() const { return file_.result(); }
    // The file written (links followed).
    const std::string& target() const { return file_.target(); }
    // Events left out because the FIFO or device had no room for them.
    size_t droppedEvents() const { return droppedTotal_; }

    // The open, and in a line of its own what came of asking for low latency.
    void opened(std::string_view device, const LineSettings& line, const LowLatency& latency);
    void lineChanged(const LineSettings& line);
    void closed();
    void sent(std::string_view bytes);
    void received(std::string_view bytes);
    void purged();
    void lost();
    void failed(std::string_view error);

private:
    void event(std::string_view what, std::string_view bytes = {}, bool withBytes = false);

    AppendFile file_;
    std::string step_ = "before any command";
    size_t dropped_ = 0; // left out since the last line that said so
    size_t droppedTotal_ = 0;
};

// A port that passes everything to `port` and writes it into `trace`.
class TracedPort : public SerialPort {
public:
    TracedPort(SerialPort& port, PortTrace& trace) : port_(port), trace_(trace) {}

    void open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    void setPortNum(int portNum) override { port_.setPortNum(portNum); }
    const LineSettings& lineSettings() const override { return port_.lineSettings(); }
    void setLineSettings(const LineSettings& line) override;
    std::string devicePath() const override { return port_.devicePath(); }

    int inputCount() override;
    int outputPending() override { return port_.outputPending(); }
    int readBytes(uint8_t* buffer, int n) override;
    int writeBytes(const uint8_t* buffer, int n) override;
    void purgeAll() override;
    void waitForInput(int timeoutMs) override;
    bool deviceLost() const override { return port_.deviceLost(); }
    LowLatency lowLatency() const override { return port_.lowLatency(); }

private:
    // Runs a port operation; a failure goes into the trace and on to the caller.
    template <typename F>
    decltype(auto) traced(F&& operation);
    void noteLost();

    SerialPort& port_;
    PortTrace& trace_;
    bool lostNoted_ = false;
};

// Runs `command` with the port, traced into `trace` when there is one: the one place that
// decides, once per command, whether anything is traced.
template <typename F>
decltype(auto) withTrace(SerialPort& port, PortTrace* trace, F&& command) {
    if (!trace)
        return command(port);
    TracedPort traced(port, *trace);
    return command(static_cast<SerialPort&>(traced));
}

// The desktop's trace setting: section TRACE of ZARN.INI, On (0 or 1) and File. The file is
// kept when the trace is off, so that the COM dialog offers it again.
struct PortTraceSetting {
    bool on = false;
    std::string file;
    bool operator==(const PortTraceSetting&) const = default;
};
PortTraceSetting readPortTraceSetting(const PrivateProfile& settings);
void writePortTraceSetting(const PrivateProfile& settings, const PortTraceSetting& setting);

// The port among `ports` that a trace into `file` would write into (links followed, and a name
// not made yet resolved as it would be), or null. A trace into the line reaches the instrument
// as commands, so it is refused before the instrument is asked.
const std::string* portNamedByTrace(const std::string& file, const std::vector<std::string>& ports);

// The trace of one desktop command as the setting asks for it; nothing when it is off. One that
// cannot be started, or that names one of the `ports` the command uses, is said through `ui`
// (language text TraceNotWritten_40, the file and the reason), and the command then runs
// without it.
std::unique_ptr<PortTrace> startTrace(const PortTraceSetting& setting,
                                      const std::vector<std::string>& ports, std::string_view title,
                                      UserInteraction& ui, const TLStr& texts);
// After the command: says through `ui` when the trace stopped early (a full disk).
void endTrace(const PortTrace* trace, UserInteraction& ui, const TLStr& texts);

} // namespace zarn
