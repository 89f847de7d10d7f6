// SPDX-License-Identifier: GPL-3.0-or-later
// Options given on the command line of zarnctl and zarn-sim: one reader, so that both take
// "--opt VALUE" and "--opt=VALUE" alike and both refuse an option given twice.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

// Wrong options; the message names the option ("option --baud is given more than once").
class CommandOptionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Arguments split into options and positional arguments.
struct CommandOptions {
    std::vector<std::string> positional;
    std::set<std::string> flags;               // options without value that were given
    std::map<std::string, std::string> values; // options with a value, under their first name
    // Options that may be given again and again, with their values, in the order given.
    std::vector<std::pair<std::string, std::string>> repeated;
    // Second names of options ("--output" for "-o").
    std::map<std::string, std::string> aliases;

    bool has(const std::string& flag) const { return flags.count(name(flag)) != 0; }
    // Either name of an option finds it.
    std::optional<std::string> value(const std::string& option) const;
    // An option's first name.
    std::string name(const std::string& option) const;
};

// A text of the command line as a message quotes it: its first characters, with control
// characters and bytes that are no UTF-8 escaped as everywhere on the terminal, and its length
// when it was longer. The whole text could fill the screen or move the cursor.
std::string shownArgument(std::string_view text);

// Parses `args`: options named in `flags` take no value, those in `valued` take the next
// argument ("--opt VALUE" or "--opt=VALUE"); "--" ends the options. Any other argument
// starting with '-' is a CommandOptionError, and so is an option given twice, also under its
// other name (`aliases` maps a second name to the first: "-o a --output b"). Options in
// `repeated` take a value and may be given any number of times.
CommandOptions parseCommandOptions(const std::vector<std::string>& args,
                                   const std::set<std::string>& flags,
                                   const std::set<std::string>& valued,
                                   const std::set<std::string>& repeated = {},
                                   const std::map<std::string, std::string>& aliases = {});

} // namespace zarn
