// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReceiveController.h"

#include "core/comm/VaComm.h"
#include "core/document/Document.h"
#include "core/session/ProgramSession.h"
#include "ui/DocumentUndo.h"
#include "ui/JobRunner.h"

#include <utility>

namespace zarn {

// The busy check comes before the trace starts, so a refused start opens no trace that would be
// left unended.
bool startOnPort(JobRunner& jobs, TVaComm& comm, const PortTraceSetting& trace,
                 std::string_view title, const TLStr& texts,
                 std::function<void(SerialPort&, UserInteraction&)> command,
                 std::function<void(std::exception_ptr)> done) {
    if (jobs.busy())
        return false;
    // Both the job and its end handler hold a copy of this shared pointer, so the trace lives
    // until the later of them has let it go.
    std::shared_ptr<PortTrace> traced =
        startTrace(trace, {comm.devicePath()}, title, jobs.interaction(), texts);
    return jobs.start(
        [&comm, traced, command = std::move(command)](UserInteraction& ui) {
            // The command gets the job's own interaction `ui`, while the trace's start and end use
            // the runner's interaction.
            withTrace(comm, traced.get(), [&](SerialPort& port) { command(port, ui); });
        },
        [&jobs, &texts, traced, done = std::move(done)](std::exception_ptr failure) {
            endTrace(traced.get(), jobs.interaction(), texts);
            // Without a `done` handler, the job's error is rethrown from the end handler so that
            // it is not swallowed; with one, the handler alone decides what to do with it.
            if (done)
                done(failure);
            else if (failure)
                std::rethrow_exception(failure);
        });
}

namespace {

// One undo step over the tree, the results and the protocol. Apply and revert are the same
// exchange, so redo after undo swaps the received parts back in.
class ReceptionCommand : public DocumentCommand {
public:
    ReceptionCommand(Document& document, std::shared_ptr<ReplacedParts> parts,
                     std::vector<FollowedDates> followed)
        : DocumentCommand(Part::Tree | Part::Results | Part::Protocol), document_(document),
          parts_(std::move(parts)), followed_(std::move(followed)) {}

    // The dates describe the document only while the step is applied; after revert they no longer
    // hold, and null is returned.
    const std::vector<FollowedDates>* followed() const { return done_ ? &followed_ : nullptr; }

protected:
    // The parts are exchanged with the document's: each call puts back what the other took.
    void apply() override {
        takeReceived(document_, *parts_);
        // done_ tracks which side of the exchange the document is on; followed() reads it.
        done_ = true;
    }
    void revert() override {
        takeReceived(document_, *parts_);
        done_ = false;
    }

private:
    Document& document_;
    // Between calls, this object holds whichever parts are not in the document at the moment.
    std::shared_ptr<ReplacedParts> parts_;
    std::vector<FollowedDates> followed_;
    bool done_ = false;
};

} // namespace

std::unique_ptr<DocumentCommand> receptionCommand(Document& document,
                                                  std::shared_ptr<ReplacedParts> parts,
                                                  std::vector<FollowedDates> followed) {
    return std::make_unique<ReceptionCommand>(document, std::move(parts), std::move(followed));
}

// The step is identified by its type alone. Any other DocumentCommand answers false, even one over
// the same parts.
bool isReception(const DocumentCommand& step) {
    return dynamic_cast<const ReceptionCommand*>(&step) != nullptr;
}

const std::vector<FollowedDates>* followedDates(const DocumentCommand& step) {
    const auto* reception = dynamic_cast<const ReceptionCommand*>(&step);
    return reception ? reception->followed() : nullptr;
}

ReceiveController::ReceiveController(ProgramSession& session, TVaComm& comm, JobRunner& jobs,
                                     QObject* parent)
    : QObject(parent), session_(session), comm_(comm), jobs_(jobs) {}

PortTraceSetting ReceiveController::traceSetting() const {
    return readPortTraceSetting(session_.program().settings());
}

bool ReceiveController::receive(ResultsReception::Keeping keeping,
                                const DialogueTimeouts& timeouts) {
    // Checked before preparePort, so a refused command leaves the port's setup untouched.
    if (jobs_.busy())
        return false;
    session_.preparePort(comm_);
    Document& document = session_.document();
    // The start is taken from the document on the window thread, before the job exists.
    ResultsReception::Start start = ResultsReception::startOf(document, keeping);
    // Asked once the port is open, on the window thread, which owns the document (a Yes saves
    // it there).
    start.mayDiscardData = [&jobs = jobs_, &document] {
        // mayGo is false unless the window-thread call sets it, so a Cancel answer reports that
        // the data may not be discarded.
        bool mayGo = false;
        jobs.callOnWindowThread(
            [&] { mayGo = document.askToKeepData(jobs.interaction()) != modal::Cancel; });
        return mayGo;
    };
    // Filled by the job and read by the end handler. Both lambdas hold the same shared Came.
    struct Came {
        std::shared_ptr<ReplacedParts> parts;
        std::optional<bool> shown;
        std::vector<FollowedDates> followed;
    };
    auto came = std::make_shared<Came>();
    // The job holds what it reads, the program's texts and names included; what it came with
    // goes to the document on the window thread.
    std::shared_ptr<const ProgramContext> program = session_.sharedProgram();
    return startOnPort(
        jobs_, comm_, traceSetting(), "Receive Results", program->texts(),
        [start, program, keeping, timeouts, came](SerialPort& port, UserInteraction& ui) {
            // The reception lives only inside the job, against the shared program and the job's
            // interaction.
            ResultsReception host(start, *program, ui, keeping);
            receiveResults(port, ui, host, timeouts);
            came->parts = host.received();
            came->shown = host.shown();
            came->followed = host.datesFollowed();
        },
        [this, came, &document](std::exception_ptr failure) {
            // Nothing came (declined, cancelled, another family, no record): nothing changes.
            if (came->parts &&
                (came->parts->whole || came->parts->familyCode != document.dataFamilyCode())) {
                // Reached when the parts are whole or carry another family code than the
                // document's. Parts with whole false and the document's own family code change
                // nothing.
                if (commit_) {
                    commit_(came->parts, std::move(came->followed));
                } else {
                    takeReceived(document, *came->parts);
                    // Without a commit handler, the document takes the parts itself and then is
                    // told that its parts were replaced.
                    document.partsReplaced();
                }
                // Only a whole reception signals `received`, although a partial one of another
                // family was taken above.
                if (came->parts->whole)
                    emit received(came->shown);
            }
            // The error is rethrown only after the parts are committed, so what came before a
            // failure still reaches the document.
            if (failure)
                std::rethrow_exception(failure);
        });
}

bool ReceiveController::receiveData(const DialogueTimeouts& timeouts,
                                    std::function<void(const InstrumentDataOutcome&)> done) {
    if (jobs_.busy())
        return false;
    session_.preparePort(comm_);
    // Shared by the job, which fills it, and by the end handler, which hands it to `done`.
    auto out = std::make_shared<InstrumentDataOutcome>();
    const TLStr& texts = session_.program().texts();
    return startOnPort(
        jobs_, comm_, traceSetting(), "Receive Data", texts,
        [out, &texts, timeouts](SerialPort& port, UserInteraction& ui) {
            *out = receiveInstrumentData(port, ui, texts, timeouts);
        },
        [out, done = std::move(done)](std::exception_ptr failure) {
            // On failure, `done` is never called; the error goes on instead.
            if (failure)
                std::rethrow_exception(failure);
            done(*out);
        });
}

} // namespace zarn
