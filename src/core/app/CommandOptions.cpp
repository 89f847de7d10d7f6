// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandOptions.h"

#include "core/lang/TextEncoding.h"

#include <algorithm>

namespace zarn {

// Counts up to 40 characters, each advancing by the UTF-8 sequence length at that byte, or by one
// byte where that length is 0, so the loop always moves forward. A 100-byte ASCII argument keeps
// 40 bytes and gets "... (100 bytes)" appended; the count reports bytes of the whole text, not
// characters.
std::string shownArgument(std::string_view text) {
    constexpr size_t ShownCharacters = 40;
    size_t at = 0;
    for (size_t shown = 0; at < text.size() && shown < ShownCharacters; ++shown)
        at += std::max<size_t>(utf8SequenceLength(text, at), 1);
    std::string out = escapeControls(text.substr(0, at));
    if (at < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// An option that is no alias is its own first name, which holds for first names and for unknown
// strings alike.
std::string CommandOptions::name(const std::string& option) const {
    const auto it = aliases.find(option);
    return it == aliases.end() ? option : it->second;
}

// Values are stored under the first name, so with the alias "-o" → "--output" both spellings find
// the value.
std::optional<std::string> CommandOptions::value(const std::string& option) const {
    const auto it = values.find(name(option));
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

CommandOptions parseCommandOptions(const std::vector<std::string>& args,
                                   const std::set<std::string>& flags,
                                   const std::set<std::string>& valued,
                                   const std::set<std::string>& repeated,
                                   const std::map<std::string, std::string>& aliases) {
    CommandOptions parsed;
    parsed.aliases = aliases;
    // Each option as the user first wrote it: a second one, under either name, would
    // silently win or lose.
    std::map<std::string, std::string> given;
    // `given` is keyed by first name and holds the spelling seen first. With "-o a --output b",
    // the first call stores {"--output": "-o"}; the second is not fresh and "-o" differs from
    // "--output", so the message names both spellings. The same spelling twice gives "is given
    // more than once".
    auto once = [&](const std::string& name) {
        const auto [at, fresh] = given.emplace(parsed.name(name), name);
        if (fresh)
            return;
        if (at->second == name)
            throw CommandOptionError("option " + name + " is given more than once");
        throw CommandOptionError("options " + at->second + " and " + name +
                                 " are the same option; give it once");
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and every argument after "--" are positional, even when they start with '-'.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Without '=', `eq` is npos and `name` is the whole argument.
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        // An inline "=value" wins. Otherwise the next argument is consumed by advancing the loop
        // index, so it is never read as an option, even when it starts with '-'. At the end of the
        // arguments this throws.
        auto valueOf = [&]() -> std::string {
            if (eq != std::string::npos)
                return a.substr(eq + 1);
            if (i + 1 < args.size())
                return args[++i];
            throw CommandOptionError("option " + name + " needs a value");
        };
        // Valued and repeated options are matched on the part before '=', flags on the whole
        // argument, so "--flag=x" is unknown unless that exact text is a flag.
        if (valued.count(name)) {
            // The duplicate check runs before valueOf, so a repeated option throws before its
            // value is consumed.
            once(name);
            parsed.values[parsed.name(name)] = valueOf();
        } else if (repeated.count(name)) {
            // Repeated options keep the spelling as written: they pass through neither the alias
            // map nor the duplicate check.
            parsed.repeated.emplace_back(name, valueOf());
        } else if (flags.count(a)) {
            once(a);
            parsed.flags.insert(parsed.name(a));
        } else {
            throw CommandOptionError("unknown option " + shownArgument(a));
        }
    }
    return parsed;
}

} // namespace zarn
