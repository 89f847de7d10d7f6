// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's commands as jobs, in one place for every window: Receive Results and
// Receive into This Inspection (the main window), Receive Data (Instrument's Data) and the
// line's trace around each of them and around Auto Find (the COM dialog).
//
// A reception runs apart from the document (core ResultsReception): the job fills rows and a
// tree of its own, and the window thread gives them to the document in one step at its end.
// The question before unsaved data is lost is the document's, asked on the window thread.
#pragma once

#include "core/comm/PortTrace.h"
#include "core/instrument/InstrumentCommands.h"
#include "core/instrument/ResultsReception.h"

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

class Document;
class DocumentCommand;
class JobRunner;
class ProgramSession;
class SerialPort;
class TLStr;
class TVaComm;
class UserInteraction;
struct ReplacedParts;

// Starts `command` as a job on `jobs` with the port `comm`, traced as `trace` says under
// `title` (the trace starts and ends on the window thread, and says there when it stopped
// early); `done` runs on the window thread after the trace has ended, with the job's error
// (null when none). False, running nothing, while a job runs.
bool startOnPort(JobRunner& jobs, TVaComm& comm, const PortTraceSetting& trace,
                 std::string_view title, const TLStr& texts,
                 std::function<void(SerialPort&, UserInteraction&)> command,
                 std::function<void(std::exception_ptr)> done);

// What a reception brought as one step of the document's undo history: done, the document
// takes it; undone, the tree, the results, the file name and the data family it replaced come
// back. `followed`: what a reception into this inspection made of the object pages' dates.
std::unique_ptr<DocumentCommand> receptionCommand(Document& document,
                                                  std::shared_ptr<ReplacedParts> parts,
                                                  std::vector<FollowedDates> followed = {});
// Whether the step is a reception's (the tree was replaced as a whole).
bool isReception(const DocumentCommand& step);
// What a reception's step made of the object pages' dates while it is done; null when it is
// undone, or is no reception's step.
const std::vector<FollowedDates>* followedDates(const DocumentCommand& step);

class ReceiveController : public QObject {
    Q_OBJECT
public:
    // The port is set up from the session's COM choice before each command, and traced as the
    // session's settings say.
    ReceiveController(ProgramSession& session, TVaComm& comm, JobRunner& jobs,
                      QObject* parent = nullptr);

    JobRunner& jobs() const { return jobs_; }
    ProgramSession& session() const { return session_; }
    const TVaComm& comm() const { return comm_; }
    TVaComm& comm() { return comm_; }

    // Instrument › Receive Results, or Receive into This Inspection. What came is given to
    // the document at the job's end (the commit handler); a reception that brought nothing
    // changes nothing. False when a job runs.
    bool receive(ResultsReception::Keeping keeping, const DialogueTimeouts& timeouts = {});
    // Instrument's Data › Receive Data: `done` gets what the instrument says about itself.
    bool receiveData(const DialogueTimeouts& timeouts,
                     std::function<void(const InstrumentDataOutcome&)> done);

    // How what a reception brought goes into the document: the main window pushes it on its
    // undo history (receptionCommand), with what a reception into this inspection made of the
    // object pages' dates. Without one the document takes it at once, and the history hears of
    // parts replaced. Called on the window thread.
    using Commit = std::function<void(std::shared_ptr<ReplacedParts> parts,
                                      std::vector<FollowedDates> followed)>;
    void setCommit(Commit commit) { commit_ = std::move(commit); }

signals:
    // The document took what a reception brought; `familyMatches` once results were shown.
    void received(std::optional<bool> familyMatches);

private:
    PortTraceSetting traceSetting() const;

    ProgramSession& session_;
    TVaComm& comm_;
    JobRunner& jobs_;
    Commit commit_;
};

} // namespace zarn
