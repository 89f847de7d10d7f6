// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/InstrumentDialogue.h"

#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/comm/SerialPort.h"
#include "core/lang/LStr.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace zarn {

InstrumentDialogue::InstrumentDialogue(SerialPort& port, UserInteraction& ui, const TLStr& texts,
                                       DialogueTimeouts timeouts)
    : port_(port), ui_(ui), texts_(texts), timeouts_(timeouts),
      recordTimeout_(timeouts.recordUnit) {}

DialogueClock::TimePoint DialogueClock::steadyNow() {
    return std::chrono::steady_clock::now();
}

void DialogueClock::steadySleep(std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
}

int64_t InstrumentDialogue::msSince(DialogueClock::TimePoint t) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(timeouts_.clock.now() - t).count();
}

void InstrumentDialogue::drainOutput() {
    // Bytes that answer the last command show that the command has left: nothing to ask.
    if (answered_)
        return;
    // The driver sends within milliseconds; a port that never does is stuck, and waiting
    // for it forever would hang the program.
    const auto start = timeouts_.clock.now();
    while (port_.outputPending() > 0) {
        if (msSince(start) > timeouts_.outputDrain)
            throw EVaCommError("Output buffer is full. Please check comm status.");
        timeouts_.clock.sleep(std::chrono::milliseconds(1));
    }
}

void InstrumentDialogue::send(std::string_view bytes) {
    drainOutput();
    answered_ = false;
    port_.writeBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()));
}

InstrumentDialogue::Received InstrumentDialogue::receive(int n, int idleMs) {
    Received r;
    if (n > 0)
        r.bytes.reserve(static_cast<size_t>(n));
    r.complete = receiveInto(r.bytes, n, idleMs);
    return r;
}

bool InstrumentDialogue::receiveInto(std::string& to, int n, int idleMs) {
    if (n <= 0)
        return true;
    const size_t whole = to.size() + static_cast<size_t>(n);
    // The idle time is measured from the last arrival, or from the start. The clock is read
    // only when a frame is not whole at once, so the common case (one wait, one read) never
    // looks at it: on some machines a look costs as much as a system call.
    std::optional<DialogueClock::TimePoint> lastArrival;
    // Right after a command its answer cannot be there yet: sleep until it comes rather than
    // try a read that finds nothing. Later parts of a frame are read at once.
    int waited = 0; // the first wait, counted as passed when nothing came in it
    if (!answered_ && port_.isOpen() && !port_.deviceLost()) {
        waited = std::min(idleMs, timeouts_.slice);
        port_.waitForInput(waited);
    }
    while (true) {
        // Bytes are taken as they come (never more than asked), so that the next wait sleeps
        // until new bytes arrive instead of waking at once for the ones already queued. A read
        // takes only what is queued, so it needs no look at the input count first. A vanished
        // device is reported by the count once nothing of it is left to read.
        const size_t had = to.size();
        const int want = static_cast<int>(whole - had);
        to.resize(whole);
        const int got = port_.readBytes(reinterpret_cast<uint8_t*>(to.data() + had), want);
        to.resize(had + static_cast<size_t>(std::clamp(got, 0, want)));
        if (got > 0) {
            lastArrival.reset(); // the idle time starts again
            waited = 0;
            answered_ = true;
        } else if (port_.deviceLost())
            port_.inputCount();
        if (to.size() >= whole)
            return true;
        if (!lastArrival) {
            lastArrival = timeouts_.clock.now() - std::chrono::milliseconds(waited);
            waited = 0;
        }
        const int64_t idle = msSince(*lastArrival);
        if (idle > idleMs || ui_.cancelRequested())
            return false;
        const int64_t left = idleMs - idle + 1;
        port_.waitForInput(static_cast<int>(std::clamp<int64_t>(left, 1, timeouts_.slice)));
    }
}

int InstrumentDialogue::awaitAck(int idleMs) {
    return frames::ackResult(receive(frames::AckSize, idleMs).bytes);
}

void InstrumentDialogue::pause(int ms) {
    const auto start = timeouts_.clock.now();
    while (true) {
        const int64_t left = ms - msSince(start);
        if (left <= 0)
            return;
        timeouts_.clock.sleep(std::chrono::milliseconds(std::min<int64_t>(left, timeouts_.slice)));
    }
}

void InstrumentDialogue::discardQueued(int maxBytes, int idleMs) {
    const int queued = port_.inputCount();
    if (queued > 0)
        receive(std::min(queued, maxBytes), idleMs);
}

int InstrumentDialogue::leaveTransferMode() {
    send(frames::LeaveTransferMode);
    // After Cancel the acknowledgement is not awaited and the port closes at once; the
    // instrument must still get the command rather than stay in transfer mode.
    drainOutput();
    return awaitAck(timeouts_.ack);
}

int InstrumentDialogue::enterTransferMode() {
    discardQueued(1900, timeouts_.staleInput);
    while (true) {
        send(frames::EnterTransferMode);
        if (awaitAck(timeouts_.enterAck) == 0)
            return TransferModeEntered;
        if (ui_.cancelRequested())
            return TransferModeGivenUp;
        const std::string question =
            texts_.text("CommError_40") + text::CR + texts_.text("TerminateComm_40");
        const bool giveUp = !ui_.askRetryTransfer(question);
        if (giveUp)
            leaveTransferMode();
        pause(timeouts_.retryPause);
        while (port_.inputCount() > 0 && !ui_.cancelRequested()) {
            discardQueued(1900, timeouts_.staleInput);
            pause(timeouts_.retryPause);
        }
        if (giveUp)
            return TransferModeGivenUp;
    }
}

InstrumentDialogue::IdentifyResult InstrumentDialogue::identify() {
    IdentifyResult result;
    pause(timeouts_.identifyPause);
    discardQueued(390, timeouts_.identifyStale);
    send(frames::Identify);
    const auto header = receive(frames::IdentificationHeaderSize, timeouts_.identification);
    const auto length = header.complete ? frames::identificationLength(header.bytes) : std::nullopt;
    if (length) {
        // The whole payload is taken from the line, so that nothing of it is left for the
        // next command, but only the buffer's worth is decoded.
        auto payload = receive(*length, timeouts_.identification);
        result.ok = payload.complete;
        if (payload.bytes.size() > static_cast<size_t>(frames::IdentificationBufferSize))
            payload.bytes.resize(frames::IdentificationBufferSize);
        result.id = decodeIdentification(payload.bytes);
    }
    applyFixedTexts(result.id);
    return result;
}

int InstrumentDialogue::countRecords() {
    send(frames::CountRecords);
    const auto r = receive(frames::CountSize, timeouts_.count);
    return r.complete ? frames::countFromFrame(r.bytes) : 0;
}

int InstrumentDialogue::readRecord(std::string& payloads) {
    send(frames::NextRecord);
    const auto header = receive(frames::RecordHeaderSize, recordTimeout_);
    const auto length = header.complete ? frames::recordLength(header.bytes) : std::nullopt;
    if (!length)
        return RecordFaulty;
    if (*length == 0)
        return NoMoreRecords;
    const size_t before = payloads.size();
    if (receiveInto(payloads, *length, timeouts_.recordPayload))
        return RecordRead;
    payloads.resize(before);
    return RecordFaulty;
}

} // namespace zarn
