// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file flows as jobs: File › Open, the start-up file, an archived inspection,
// Save, Save As and Export. The questions come first, on the window thread (what may be lost,
// which file); the job then reads into parts of its own or writes a snapshot, and the window
// thread gives its result to the document. A flow the user cancelled starts no job and changes
// nothing.
#pragma once

#include "core/inspection/TextExport.h"
#include "core/structfile/StructFile.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace zarn {

class Document;
class JobRunner;
class ProgramSession;
struct PendingSave;
struct StructureRead;

class DocumentJobs : public QObject {
    Q_OBJECT
public:
    DocumentJobs(ProgramSession& session, JobRunner& jobs, QObject* parent = nullptr);

    // File › Open: asks to keep data, lets the user choose a file and reads it.
    bool open();
    // Reads the named file (the start-up file).
    bool openFile(const std::string& path);
    // Opens an inspection kept elsewhere as a document without a file, named `name`; asks
    // nothing beforehand. `done` says whether a structure was opened.
    bool openBytes(std::string bytes, const std::string& name,
                   std::function<void(bool opened)> done = {});
    // File › Save and Save As.
    bool save();
    bool saveAs();
    // File › Export in `format`.
    bool exportText(ExportFormat format);

signals:
    // The document took a structure that was read (a file that could not be read, or is no
    // structure file, changed nothing and says so here too).
    void read(const zarn::StructureReadResult& result);
    // A save's outcome was given to the document.
    void saved(bool written);

private:
    bool startRead(std::function<StructureRead(UserInteraction&)> job,
                   std::function<void(bool opened)> done);
    bool startSave(std::optional<PendingSave> pending);

    ProgramSession& session_;
    Document& document_;
    JobRunner& jobs_;
};

} // namespace zarn
