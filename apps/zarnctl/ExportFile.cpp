// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportFile.h"

namespace zarnctl {

void exportStructureFile(LoadedDocument& doc, const std::string& file, zarn::ExportFormat format,
                         const std::string& out, bool force, std::ostream& err,
                         std::string_view command) {
    const auto result = doc.readResults(file);
    requireWholeFile(result, file, out, force, err, command);

    zarn::ProgramContext& program = doc.program();
    zarn::Document& document = doc.document();
    const zarn::ExportSource source{document.tree(),     document.results(), document.heading(),
                                    document.protocol(), program.texts(),    program.namef(),
                                    doc.codePage()};
    const zarn::WriteResult written = zarn::writeTextExport(source, format, out, {file});
    if (!written.ok)
        throw CommandError("cannot write " + out + ": " + written.message);
}

} // namespace zarnctl
