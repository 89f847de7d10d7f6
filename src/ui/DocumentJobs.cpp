// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DocumentJobs.h"

#include "core/document/Document.h"
#include "core/session/ProgramSession.h"
#include "ui/JobRunner.h"

#include <memory>
#include <utility>

namespace zarn {

// The document is fetched from the session once; the session must outlive this object.
DocumentJobs::DocumentJobs(ProgramSession& session, JobRunner& jobs, QObject* parent)
    : QObject(parent), session_(session), document_(session.document()), jobs_(jobs) {}

// Every read ends the same way. The document takes the read, `read` is emitted, then `done` learns
// whether a structure really opened. For example, opened with version 0 gives done(false).
bool DocumentJobs::startRead(std::function<StructureRead(UserInteraction&)> job,
                             std::function<void(bool opened)> done) {
    return jobs_.start<StructureRead>(
        std::move(job), [this, done = std::move(done)](StructureRead read) {
            const StructureReadResult result = document_.takeRead(std::move(read));
            emit this->read(result);
            if (done)
                done(result.opened && result.version != 0);
        });
}

bool DocumentJobs::open() {
    // While a job runs, nothing is asked and nothing starts.
    if (jobs_.busy())
        return false;
    const auto chosen = document_.chooseFileToOpen();
    // A cancelled chooser gives no path, so no job starts and the result is false.
    return chosen && openFile(*chosen);
}

bool DocumentJobs::openFile(const std::string& path) {
    if (jobs_.busy())
        return false;
    // The read job is built on the window thread; the worker only calls it with its interaction.
    return startRead([job = document_.readFileJob(path)](UserInteraction& ui) { return job(&ui); },
                     {});
}

bool DocumentJobs::openBytes(std::string bytes, const std::string& name,
                             std::function<void(bool opened)> done) {
    if (jobs_.busy())
        return false;
    return startRead([job = document_.readBytesJob(std::move(bytes), name)](
                         UserInteraction& ui) { return job(&ui); },
                     std::move(done));
}

namespace {

// A save's job: the snapshot written on the worker, its outcome given back.
struct SaveOutcome {
    PendingSave save;
    StructureSaveResult written;
};

} // namespace

bool DocumentJobs::save() {
    // prepareSave asks its questions on the window thread. When it returns nothing, startSave
    // starts no job.
    return !jobs_.busy() && startSave(document_.prepareSave(jobs_.interaction()));
}

bool DocumentJobs::saveAs() {
    return !jobs_.busy() && startSave(document_.prepareSaveAs(jobs_.interaction()));
}

bool DocumentJobs::startSave(std::optional<PendingSave> pending) {
    if (!pending)
        return false;
    return jobs_.start<SaveOutcome>(
        [pending = std::move(*pending)](UserInteraction& ui) {
            // The pending save travels with the result, so the window thread gives the document
            // both together.
            return SaveOutcome{pending, writeSave(pending, &ui)};
        },
        [this](SaveOutcome outcome) {
            emit saved(document_.tookSave(outcome.save, outcome.written));
        });
}

bool DocumentJobs::exportText(ExportFormat format) {
    if (jobs_.busy())
        return false;
    // The snapshot and export source are made on the window thread. The job works only on these
    // copies, and nothing is called when it ends.
    auto snapshot = document_.snapshot();
    return jobs_.start(
        [snapshot, source = session_.exportSource(*snapshot), format,
         structureFile = document_.currentFileName()](UserInteraction& ui) {
            exportToTextFile(source, format, structureFile, ui);
        },
        nullptr);
}

} // namespace zarn
