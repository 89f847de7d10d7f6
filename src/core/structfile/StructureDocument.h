// SPDX-License-Identifier: GPL-3.0-or-later
// The structure document: the workspace (tree, results, document state) together with what
// travels with it in a structure file — printout heading, comments and protocol pages — and
// the file flows that read and write them (Open, the start-up file, Save and Save As).
#pragma once

#include "core/app/Workspace.h"
#include "core/structfile/StructFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

class StructureDocument {
public:
    explicit StructureDocument(Workspace& workspace);
    StructureDocument(const StructureDocument&) = delete;
    StructureDocument& operator=(const StructureDocument&) = delete;

    Workspace& workspace() { return workspace_; }
    PrintoutHeading& heading() { return heading_; }
    const PrintoutHeading& heading() const { return heading_; }
    PrintoutComments& comments() { return comments_; }
    const PrintoutComments& comments() const { return comments_; }
    TProtocol& protocol() { return protocol_; }
    const TProtocol& protocol() const { return protocol_; }
    StructureParts parts();

    // Data family code of the results in memory, kept by the document state so that
    // receiving results updates it too.
    int32_t familyCode() const { return workspace_.document().dataFamilyCode(); }
    void setFamilyCode(int32_t family) { workspace_.document().setDataFamilyCode(family); }
    // After a read: the file's code when its first line was a structure header; any other
    // file leaves the code of the results in memory as it was.
    void takeFamilyCode(const StructureReadResult& result);

    // Where the file flows ask, report and show progress. `ui` must outlive its use here.
    void setInteraction(UserInteraction* ui) { ui_ = ui; }
    // Whether teardowns leave the protocol's remembered values in ZARN.INI (the desktop does,
    // batch tools do not).
    void setRememberProtocolDefaults(bool on) { rememberDefaults_ = on; }

    // The OPERATOR, SITE and COMMENTS settings (start-up).
    void loadPrintoutSettings();

    // File › Open: asks to keep data, lets the user choose a file and reads it. Nothing when
    // the user cancelled.
    std::optional<StructureReadResult> open();
    // Reads the named file (the start-up parameter, or a chosen one): it becomes the current
    // file, the configuration is applied again and the document counts as saved. A file that
    // cannot be read or is no structure file is reported and changes nothing, its name
    // included; one that was not read whole is opened and the user is told what is missing.
    StructureReadResult openFile(const std::string& path);
    // Reads an inspection kept elsewhere (the archive) from its bytes, as openFile reads a
    // file, except that the document has no file yet: it is named `name` and counts as not
    // saved, so that closing asks and Save asks where to write. Asks nothing beforehand.
    StructureReadResult openBytes(std::string_view bytes, const std::string& name);
    // The bytes Save would write now; none, with the reason, when the results table is over
    // what a file holds (a file of them would not open whole).
    struct FileBytes {
        std::string bytes;
        std::string refusal;
    };
    FileBytes fileBytes();
    // Writes the document to a file now, without dialogs or progress: a failure is only kept
    // in writeError(); true when written (the saved flag is then set).
    bool writeTo(const std::string& path);
    // The document state's writer (Save, Save As): writes the file, or shows why it failed
    // and keeps the old file; the document state sets its saved flag itself. Writing over the
    // file in use when it was not read whole asks first.
    bool writeFile(const std::string& path);
    // Why the last writeTo() or writeFile() failed ("write: No space left on device").
    const std::string& writeError() const { return writeError_; }

    // Closing: the protocol is torn down.
    void close();

private:
    StructureEnvironment environment() const;
    // writeFile() and writeTo(): the file written with `env`'s dialogs.
    bool save(const std::string& path, const StructureEnvironment& env);
    // Whether the user lets a save replace the file in use that was not read whole; true when
    // `path` is not that file.
    bool mayReplacePartlyRead(const std::string& path);
    // After a read that opened a structure file: family, configuration, and what is missing
    // when it was not read whole.
    void tookRead(const StructureReadResult& result, const std::string& shownName);

    Workspace& workspace_;
    PrintoutHeading heading_;
    PrintoutComments comments_;
    TProtocol protocol_;
    UserInteraction* ui_ = nullptr;
    bool rememberDefaults_ = true;
    std::string writeError_;
    // The file last opened, when it was not read whole: what is missing from it.
    struct PartlyRead {
        std::string path;
        std::vector<std::string> missing;
    };
    std::optional<PartlyRead> partlyRead_;
};

} // namespace zarn
