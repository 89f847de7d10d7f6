// SPDX-License-Identifier: GPL-3.0-or-later
// The command registry of zarnctl.
//
// A command is one source file that defines a function taking a Context and registers it at
// namespace scope:
//
//   static int runShow(zarnctl::Context& ctx) { ... }
//   static const zarnctl::RegisterCommand reg{{"show", "FILE [--json]", "Prints a structure
//       file.", runShow}};
//
// The function returns the exit status; it throws UsageError for wrong arguments (exit 2,
// with the command's usage) and CommandError for a failure (exit 1, with the message).
#pragma once

#include "core/app/CommandOptions.h"
#include "core/base/UserInteraction.h"
#include "core/session/ProgramPaths.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarn {
struct UnreadableSetting;
}

namespace zarnctl {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The input file was not read whole, and the output would lack what was not (exit 3).
class NotWholeError : public CommandError {
public:
    using CommandError::CommandError;
    static constexpr int ExitStatus = 3;
};

struct Context {
    zarn::ProgramPaths paths;      // data directory and ZARN.INI
    std::vector<std::string> args; // the arguments after the command name
    std::ostream& out;
    std::ostream& err;
    zarn::UserInteraction& ui;
};

struct CommandInfo {
    std::string name;
    std::string synopsis; // arguments, e.g. "FILE [--json]"
    std::string summary;  // one line; further lines may follow after '\n'
    std::function<int(Context&)> run;
};

class CommandRegistry {
public:
    static CommandRegistry& instance();
    void add(CommandInfo info);
    const CommandInfo* find(const std::string& name) const;
    // By name.
    const std::map<std::string, CommandInfo>& all() const { return commands_; }

private:
    std::map<std::string, CommandInfo> commands_;
};

struct RegisterCommand {
    explicit RegisterCommand(CommandInfo info) { CommandRegistry::instance().add(std::move(info)); }
};

// Arguments split into options and positional arguments (core/app/CommandOptions.h, the
// reader zarn-sim shares).
using ParsedArgs = zarn::CommandOptions;
// A text of the command line as a message quotes it (shortened, control bytes escaped).
using zarn::shownArgument;

// Parses `args`: options named in `flags` take no value, those in `valued` take the next
// argument ("--opt VALUE" or "--opt=VALUE"); "--" ends the options. Any other argument
// starting with '-' is a UsageError, and so is an option given twice, also under its other
// name ("-o a --output b"). Options in `repeated` take a value and may be given any number of
// times. "-o" and "--output" are one option.
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
                     const std::set<std::string>& valued,
                     const std::set<std::string>& repeated = {});

// The value of a numeric option, read strictly (digits only, within min..max); anything else
// is a UsageError naming the option and the range.
int numberOption(std::string_view option, std::string_view text, int min, int max);

// The message of an error as zarnctl prints it: the file names and values it quotes come from
// the command line or a file, so their control characters and bytes that are no UTF-8 are shown
// as \xNN and cannot move the cursor or retitle the terminal. Line breaks stay.
std::string errorText(const std::exception& e);

// Names each setting of ZARN.INI that cannot be read on `err`, after `command`, its control
// bytes escaped as errorText escapes them.
void nameUnreadableSettings(std::ostream& err, std::string_view command,
                            const std::vector<zarn::UnreadableSetting>& settings);

// Where keepUntilExit keeps its objects; never freed, and reachable from a static pointer.
std::vector<const void*>& objectsKeptUntilExit();

// Keeps `object` to the end of the process and gives it back. It is never destroyed: the
// memory goes back with the process at once instead of piece by piece, which for a received
// document of 20,000 records takes longer than saving it. Only for objects whose destructor
// does nothing else (no file, descriptor or terminal setting is left to it). It stays
// reachable, so LeakSanitizer reports no leak.
template <class T>
T& keepUntilExit(std::unique_ptr<T> object) {
    T& kept = *object;
    objectsKeptUntilExit().push_back(object.release());
    return kept;
}

} // namespace zarnctl
