// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/InstrumentCommands.h"

#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/comm/SerialPort.h"
#include "core/document/Document.h"
#include "core/instrument/CommandErrors.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

int receptionGauge(int received, int count) {
    if (count < 1)
        return 100;
    return static_cast<int>((static_cast<int64_t>(received) * 200 + count) / (2 * count));
}

namespace {

// The numbered messages of the instrument commands, by the step that fails. Users quote the
// numbers, so they stay as they are; some steps share one.
namespace message {
constexpr std::string_view Prepare = "2: ERROR";  // progress dialog before the dialogue
constexpr std::string_view Identify = "3: ERROR"; // anything inside identify
constexpr std::string_view Count = "4: ERROR";    // anything inside count records
constexpr std::string_view Begin = "6: ERROR";    // clearing and filling the header row
constexpr std::string_view Records = "7: ERROR";  // the record loop
constexpr std::string_view Leave = "7: ERROR";    // leaving transfer mode
constexpr std::string_view Record = "8: ERROR";   // one record (the loop goes on)
constexpr std::string_view Rebuild = "8: ERROR";  // building the tree
constexpr std::string_view Show = "9: ERROR";     // switching to the results view
constexpr std::string_view Finish = "10: ERROR";  // hiding the progress dialog
constexpr std::string_view PortOpen = "11: COMM ERROR";
constexpr std::string_view Enter = "12: ERROR"; // entering transfer mode
constexpr std::string_view Other = "12: ERROR"; // any other failure
} // namespace message

// One run of Receive Results after the port opened and the user let the data go. Each phase
// shows its own numbered messages and says whether it ran clean; the command goes on with the
// next phase either way.
class ReceivePhases {
public:
    ReceivePhases(SerialPort& port, UserInteraction& ui, ResultsReception& host,
                  const DialogueTimeouts& timeouts, ReceiveOutcome& out, ErrorReporter& errors)
        : port_(port), ui_(ui), host_(host), texts_(host.program().texts()),
          namef_(host.program().namef()), timeouts_(timeouts), out_(out), errors_(errors),
          dialogue_(port, ui, texts_, timeouts) {}

    struct Entered {
        bool entered = false;
        bool clean = true;
    };
    struct Identified {
        Identification id;
        bool clean = true;
    };
    struct Counted {
        int factor = 1; // of the record time-out
        bool clean = true;
    };
    struct Read {
        bool missing = false; // the missing-records message was shown
        bool clean = true;
    };

    bool prepare() {
        return errors_.step(message::Prepare, [&] {
            ui_.clearCancel();
            ui_.progressShow(texts_.text("ReceiveResults_30"));
            ui_.progressLabels("", texts_.text("Searching_30"));
            ui_.progressPosition(0);
        });
    }

    Entered enter() {
        int entered = TransferModeGivenUp;
        const bool clean =
            errors_.step(message::Enter, [&] { entered = dialogue_.enterTransferMode(); });
        return {entered == TransferModeEntered, clean};
    }

    Identified identify() {
        InstrumentDialogue::IdentifyResult id;
        const bool clean = errors_.step(message::Identify, [&] { id = dialogue_.identify(); });
        out_.identified = id.ok;
        // Name, code and firm are the fixed texts also when identification failed.
        applyFixedTexts(id.id);
        if (id.id.familyCode)
            host_.setDataFamilyCode(*id.id.familyCode);
        ui_.progressLabels("", texts_.text("ReceivingResults_30"));
        return {std::move(id.id), clean};
    }

    // Counts the records and starts the results afresh with the instrument's header row.
    Counted count(const Identification& id) {
        Counted c;
        c.clean = errors_.step(message::Count, [&] { out_.count = dialogue_.countRecords(); });
        c.clean &= errors_.step(message::Begin, [&] {
            c.factor = std::max(1, out_.count / 250);
            host_.beginReception(identificationRowOf(id));
        });
        out_.familyMatches = host_.dataFamilyCode() == InstrumentFamilyCode;
        out_.familyCode = host_.dataFamilyCode();
        return c;
    }

    // Reads records until one fails or the user cancels; only data of the instrument's own
    // family is asked for. The next record is asked for as soon as one has come, and the
    // records are decoded into the table once the line is done with: the instrument then
    // never waits for the table, and the dialogue on the line is the same. Decoding while
    // the instrument answers keeps this process runnable after each request, so the
    // instrument's side is woken on another processor; that costs more than the decoding.
    Read read(int factor) {
        Read r;
        // The records' bytes one after another, and where each ends: no allocation of its own
        // for each record. The count is two bytes from the line: at most 65,535 ends.
        std::string payloads;
        std::vector<size_t> ends;
        ends.reserve(static_cast<size_t>(std::clamp(out_.count, 0, 65535)));
        bool ended = false; // the loop ran to its end
        int result = RecordRead;
        const bool loopClean = errors_.step(message::Records, [&] {
            if (!out_.familyMatches)
                return;
            dialogue_.send(frames::StartSending);
            dialogue_.awaitAck(timeouts_.ack);
            dialogue_.setRecordTimeout(factor * timeouts_.recordUnit);
            do {
                if (!errors_.step(message::Record,
                                  [&] { result = dialogue_.readRecord(payloads); })) {
                    r.clean = false;
                    result = RecordFaulty;
                }
                if (result == RecordRead)
                    ends.push_back(payloads.size());
                const int arrived = static_cast<int>(ends.size());
                ui_.progressCount(arrived, out_.count);
                ui_.progressPosition(receptionGauge(arrived, out_.count));
            } while (!ui_.cancelRequested() && result == RecordRead);
            ended = true;
        });
        // Every record that came is kept, also when the loop ended early.
        const bool keptClean = errors_.step(message::Records, [&] {
            if (ends.empty())
                return;
            const std::string_view all = payloads;
            size_t start = 0;
            for (const size_t end : ends) {
                keep(all.substr(start, end - start));
                start = end;
            }
            std::string().swap(payloads);
            // What the table holds: a record too short to name its place is not kept.
            ui_.progressCount(out_.received, out_.count);
            ui_.progressPosition(receptionGauge(out_.received, out_.count));
        });
        const bool endClean = !ended || errors_.step(message::Records, [&] {
            if (result != RecordRead && out_.received < out_.count) {
                r.missing = true;
                ui_.messageDlg(texts_.text("MeasuresMissing_30") + text::CR +
                                   text::toText(out_.received) + "/" + text::toText(out_.count),
                               DialogType::Error, {DialogButton::Ok}, 1);
            }
            dialogue_.setRecordTimeout(timeouts_.recordUnit);
        });
        r.clean = r.clean && loopClean && keptClean && endClean;
        return r;
    }

    // Leaves transfer mode, builds the tree and shows the results.
    bool leave() {
        bool clean = true;
        // A vanished device cannot take the command; saying so once is enough.
        if (!port_.deviceLost())
            clean = errors_.step(message::Leave, [&] { dialogue_.leaveTransferMode(); });
        clean &= errors_.step(message::Rebuild, [&] { host_.rebuildTree(); });
        clean &=
            errors_.step(message::Show, [&] { host_.showReceivedResults(out_.familyMatches); });
        return clean;
    }

    bool finish() {
        return errors_.step(message::Finish, [&] { ui_.progressHide(); });
    }

private:
    void keep(std::string_view payload) {
        auto row = decodeRecord(payload, namef_);
        // A payload too short for its ids names no place; it is not kept, and counts as
        // missing.
        if (row.complete) {
            host_.addReceivedRow(std::move(row.cells));
            ++out_.received;
        }
    }

    SerialPort& port_;
    UserInteraction& ui_;
    ResultsReception& host_;
    const TLStr& texts_;
    const NamefTables& namef_;
    const DialogueTimeouts& timeouts_;
    ReceiveOutcome& out_;
    ErrorReporter& errors_;
    InstrumentDialogue dialogue_;
};

ReceiveOutcome::Status statusOf(const SerialPort& port, bool entered, bool missing, bool clean) {
    using Status = ReceiveOutcome::Status;
    if (port.deviceLost())
        return Status::DeviceLost;
    if (!entered)
        return Status::NotEntered;
    if (missing)
        return Status::RecordsMissing;
    return clean ? Status::Received : Status::Failed;
}

} // namespace

ReceiveOutcome receiveResults(SerialPort& port, UserInteraction& ui, ResultsReception& host,
                              const DialogueTimeouts& timeouts) {
    ReceiveOutcome out;
    ErrorReporter errors(ui, out.error);
    errors.explainLostLine(port, ownKeyText(host.program().texts(), "LineLost_40"));
    try {
        port.open();
    } catch (const std::exception& e) {
        errors.show(message::PortOpen, e);
        out.status = ReceiveOutcome::Status::PortNotOpened;
        return out;
    }
    const PortCloser closer(port);
    struct Ended {
        ResultsReception& host;
        ~Ended() { host.end(); }
    } ended{host};
    try {
        if (!host.mayDiscardData()) {
            out.status = ReceiveOutcome::Status::Declined;
            return out;
        }
        ReceivePhases reception(port, ui, host, timeouts, out, errors);
        bool clean = reception.prepare();
        const auto entered = reception.enter();
        clean &= entered.clean;
        bool missing = false;
        if (entered.entered) {
            const auto identified = reception.identify();
            const auto counted = reception.count(identified.id);
            const auto read = reception.read(counted.factor);
            const bool left = reception.leave();
            clean &= identified.clean && counted.clean && read.clean && left;
            missing = read.missing;
        }
        clean &= reception.finish();
        out.status = statusOf(port, entered.entered, missing, clean);
    } catch (const std::exception& e) {
        errors.show(message::Other, e);
        out.status =
            port.deviceLost() ? ReceiveOutcome::Status::DeviceLost : ReceiveOutcome::Status::Failed;
    }
    return out;
}

InstrumentDataOutcome receiveInstrumentData(SerialPort& port, UserInteraction& ui,
                                            const TLStr& texts, const DialogueTimeouts& timeouts) {
    InstrumentDataOutcome out;
    try {
        port.open();
    } catch (const std::exception& e) {
        out.error = reasonOf(e); // the window stays as it is
        return out;
    }
    out.portOpened = true;
    const PortCloser closer(port);
    ErrorReporter errors(ui, out.error);
    errors.explainLostLine(port, ownKeyText(texts, "LineLost_40"));
    InstrumentDialogue dialogue(port, ui, texts, timeouts);
    ui.clearCancel();
    ui.progressShow(texts.text("Receiving_30"));
    ui.progressLabels("", texts.text("Searching_30"));
    ui.progressPosition(0);
    int entered = TransferModeGivenUp;
    errors.step(message::Enter, [&] { entered = dialogue.enterTransferMode(); });
    if (entered == TransferModeEntered) {
        out.entered = true;
        InstrumentDialogue::IdentifyResult id;
        errors.step(message::Identify, [&] {
            id = dialogue.identify();
            ui.progressPosition(100);
            dialogue.pause(100);
        });
        applyFixedTexts(id.id);
        out.identified = id.ok;
        out.data = instrumentDataOf(id.id);
        if (!port.deviceLost())
            errors.step(message::Leave, [&] { dialogue.leaveTransferMode(); });
    }
    ui.progressHide();
    return out;
}

} // namespace zarn
