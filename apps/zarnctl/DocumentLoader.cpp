// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentLoader.h"

#include "core/lang/TextEncoding.h"

#include <algorithm>

namespace zarnctl {

// Starts a program session for the document commands and turns each startup failure into a command
// error with its own message. It then reads structure files at three levels of strictness: read()
// refuses only a file that cannot be opened, readStructure() also refuses a result with no
// version, and readResults() also refuses any result readRefusal words a refusal for. The free
// helpers do three things: report what a read could not take, refuse to write a partial result
// unless forced, and resolve a dotted node path against an installation tree. The readers and
// display() rely on the session this constructor starts.
LoadedDocument::LoadedDocument(Context& ctx, std::optional<int> language)
    : session_(ctx.paths, ctx.ui) {
    // A batch tool leaves the settings alone.
    session_.document().setRememberProtocolDefaults(false);
    if (language)
        session_.useLanguageForRun(*language - 1);
    const zarn::SessionTexts started = session_.startUp();
    const std::string& dir = ctx.paths.dataDir;
    using Failure = zarn::SessionTexts::Failure;
    // None breaks out and leaves the session ready. LanguageTexts and EditionTexts share one
    // message.
    switch (started.failure) {
    case Failure::None:
        break;
    case Failure::LanguageList:
        throw CommandError(dir + "LNG_MAIN.INI is missing or lists no language");
    case Failure::LanguageTexts:
    case Failure::EditionTexts:
        throw CommandError("the language file of " + dir + " is incomplete");
    case Failure::ProtocolTexts:
        throw CommandError("the language file lacks protocol text " + started.missingKey);
    case Failure::NoSuchLanguage: {
        const auto& names = session_.language().displayNames();
        std::string list;
        // The list is numbered from 1, as the option takes it: two names A and B give "1 A, 2 B".
        for (size_t i = 0; i < names.size(); ++i)
            list += (i ? ", " : "") + std::to_string(i + 1) + " " + names[i];
        throw UsageError("there is no language " + std::to_string(language.value_or(0)) + " in " +
                         dir + "LNG_MAIN.INI; it lists " + list);
    }
    }
}

zarn::StructureReadResult LoadedDocument::read(const std::string& path) {
    auto result = document().readQuietly(path);
    if (!result.opened)
        throw CommandError("cannot read " + zarn::escapeControls(path) + ": " + result.readError);
    return result;
}

zarn::StructureReadResult LoadedDocument::readStructure(const std::string& path) {
    auto result = read(path);
    // With no version there is no structure to show, so the refusal text comes from readRefusal,
    // the same call readResults uses for its stricter check.
    if (!result.version)
        throw CommandError(zarn::readRefusal(result, path));
    return result;
}

zarn::StructureReadResult LoadedDocument::readResults(const std::string& path) {
    auto result = readStructure(path);
    // An empty refusal means the result is accepted; any text is the reason to refuse, such as
    // results of another family.
    if (const std::string refusal = zarn::readRefusal(result, path); !refusal.empty())
        throw CommandError(refusal);
    return result;
}

void reportUnread(const zarn::StructureReadResult& result, const std::string& path,
                  std::ostream& err, std::string_view command, bool warning) {
    for (const auto& lost : zarn::describeUnread(result))
        err << command << ": " << (warning ? "warning: " : "") << zarn::escapeControls(path) << ": "
            << lost << '\n';
}

void requireWholeFile(const zarn::StructureReadResult& result, const std::string& path,
                      const std::string& out, std::optional<bool> force, std::ostream& err,
                      std::string_view command) {
    const bool forced = force.value_or(false);
    // The unread parts are printed first in every case, as warnings when forced, so that the
    // thrown message can point to them as "the above".
    reportUnread(result, path, err, command, forced);
    if (!result.tookWholeFile() && !forced)
        throw NotWholeError(zarn::escapeControls(out) + " not written, as it would lack the above" +
                            (force ? " (--force writes it anyway)" : ""));
}

zarn::NodeHandle nodeAtPath(const zarn::InstallationTree& tree, const std::string& path) {
    zarn::NodeHandle node = zarn::NoNode;
    size_t start = 0;
    // The loop runs once per dot-separated part, and "<=" lets the last part, which ends at
    // path.size(), be handled. For "1.2": part "1" gives start 2, part "2" gives start 4, and the
    // loop ends. An empty path or a trailing dot yields an empty part, which is refused.
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos)
            dot = path.size();
        const std::string part = path.substr(start, dot - start);
        // At most nine digits keep the part within int, so numberOption's range of 1 to 999999999
        // then accepts every such part.
        if (part.empty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw UsageError("PATH must be positions from 1 separated by dots, like 1.2");
        const int position = numberOption("--node", part, 1, 999999999);
        // Positions are 1-based here but child() takes 0-based indexes; starting from NoNode, the
        // first part picks among the roots.
        if (position < 1 || position > tree.childCount(node))
            throw CommandError("there is no node " + path);
        node = tree.child(node, position - 1);
        start = dot + 1;
    }
    return node;
}

std::string LoadedDocument::display(std::string_view bytes) const {
    return zarn::displayText(bytes, codePage());
}

} // namespace zarnctl
