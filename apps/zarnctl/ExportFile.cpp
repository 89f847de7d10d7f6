// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportFile.h"

#include "core/lang/TextEncoding.h"

namespace zarnctl {

// Reads a structure file with the strictest check and reports or refuses parts the reader skipped
// before writing the text export from the session, so nothing is written for a refused file. A
// failed write becomes a CommandError naming the output.
void exportStructureFile(LoadedDocument& doc, const std::string& file, zarn::ExportFormat format,
                         const std::string& out, bool force, std::ostream& err,
                         std::string_view command) {
    const auto result = doc.readResults(file);
    requireWholeFile(result, file, out, force, err, command);

    const zarn::WriteResult written =
        zarn::writeTextExport(doc.session().exportSource(), format, out, {file});
    if (!written.ok)
        throw CommandError("cannot write " + zarn::escapeControls(out) + ": " + written.message);
}

} // namespace zarnctl
