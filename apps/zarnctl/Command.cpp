// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "core/app/NumberArgument.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/lang/TextEncoding.h"

#include <ostream>

namespace zarnctl {

// Keeps one process-wide command table keyed by name, where a later add replaces any entry with
// the same name, and find returns null for unknown names. The parsing wrappers rethrow library
// option and number errors as UsageError. A list of objects is kept until exit, and helpers pass
// setting and exception text through zarn::escapeControls before printing.
CommandRegistry& CommandRegistry::instance() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(CommandInfo info) {
    // The name is copied first because info is moved into the map next, which leaves its own
    // fields unspecified.
    auto name = info.name;
    commands_[name] = std::move(info);
}

const CommandInfo* CommandRegistry::find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
                     const std::set<std::string>& valued, const std::set<std::string>& repeated) {
    try {
        // The last argument makes -o an alias for --output.
        return zarn::parseCommandOptions(args, flags, valued, repeated, {{"--output", "-o"}});
    } catch (const zarn::CommandOptionError& e) {
        throw UsageError(e.what());
    }
}

int numberOption(std::string_view option, std::string_view text, int min, int max) {
    try {
        return zarn::parseNumberArgument(option, text, min, max);
    } catch (const zarn::NumberArgumentError& e) {
        throw UsageError(e.what());
    }
}

std::vector<const void*>& objectsKeptUntilExit() {
    // The list is allocated with new and never deleted, so it stays valid during static
    // destruction at exit.
    static auto* kept = new std::vector<const void*>;
    return *kept;
}

void nameUnreadableSettings(std::ostream& err, std::string_view command,
                            const std::vector<zarn::UnreadableSetting>& settings) {
    for (const zarn::UnreadableSetting& s : settings)
        err << command << ": " << zarn::escapeControls(zarn::unreadableSettingText(s)) << '\n';
}

std::string errorText(const std::exception& e) {
    return zarn::escapeControls(e.what(), "\n");
}

} // namespace zarnctl
