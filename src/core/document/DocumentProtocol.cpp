// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/DocumentProtocol.h"

#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace zarn {

ProtocolSource protocolSource(const Document& document) {
    return {document.tree(), document.results(), document.heading(), document.program().namef()};
}

FillReport fillProtocol(Document& document, FillOptions options) {
    std::optional<RememberedDefaults> defaults;
    if (!options.texts)
        options.texts = &document.program().texts();
    if (options.languageDir.empty())
        options.languageDir = document.program().programDir();
    if (!options.defaults) {
        // The defaults live in the local optional so that the pointer stored in options stays
        // valid through the fill below; defaults the caller named are not read.
        defaults = RememberedDefaults::read(document.program().settings());
        options.defaults = &*defaults;
    }
    // The document's code page always replaces any the caller set in options.
    options.codePage = document.codePage();
    const FillReport report = fillProtocol(document.protocol(), protocolSource(document), options);
    // Only a fill that changed something clears the saved flag, so an unchanged protocol keeps a
    // saved document saved.
    if (report.changed())
        document.setSaved(false);
    return report;
}

std::vector<Finding> checkProtocol(const Document& document) {
    const ProtocolSource source = protocolSource(document);
    return checkProtocol(document.protocol(), readCheckLimits(document.program().settings()),
                         &source, &document.program().texts(), document.codePage());
}

namespace {

std::string dateText(std::time_t t) {
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty text, not a wrong date.
    if (!::localtime_r(&t, &local))
        return {};
    // "YYYY-MM-DD" takes 10 characters plus the terminator, well within 16.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

} // namespace

std::string resultsDate(const std::string& path) {
    struct stat st {};
    // A missing or unreadable path gives an empty date.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return dateText(st.st_mtime);
}

std::string todayDate() {
    return dateText(std::time(nullptr));
}

} // namespace zarn
