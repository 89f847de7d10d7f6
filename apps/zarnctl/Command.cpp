// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "core/app/NumberArgument.h"

namespace zarnctl {

CommandRegistry& CommandRegistry::instance() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(CommandInfo info) {
    auto name = info.name;
    commands_[name] = std::move(info);
}

const CommandInfo* CommandRegistry::find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

namespace {

// Options that are one option under two names.
std::string canonicalName(const std::string& name) {
    return name == "--output" ? "-o" : name;
}

} // namespace

std::optional<std::string> ParsedArgs::value(const std::string& option) const {
    auto it = values.find(canonicalName(option));
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
                     const std::set<std::string>& valued, const std::set<std::string>& repeated) {
    ParsedArgs parsed;
    // Each option as the user first wrote it: a second one, under either name, would
    // silently win or lose.
    std::map<std::string, std::string> given;
    auto once = [&given](const std::string& name) {
        const auto [at, fresh] = given.emplace(canonicalName(name), name);
        if (fresh)
            return;
        if (at->second == name)
            throw UsageError("option " + name + " is given more than once");
        throw UsageError("options " + at->second + " and " + name +
                         " are the same option; give it once");
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        auto valueOf = [&]() -> std::string {
            if (eq != std::string::npos)
                return a.substr(eq + 1);
            if (i + 1 < args.size())
                return args[++i];
            throw UsageError("option " + name + " needs a value");
        };
        if (valued.count(name)) {
            once(name);
            parsed.values[canonicalName(name)] = valueOf();
        } else if (repeated.count(name)) {
            parsed.repeated.emplace_back(name, valueOf());
        } else if (flags.count(a)) {
            once(a);
            parsed.flags.insert(canonicalName(a));
        } else {
            throw UsageError("unknown option " + a);
        }
    }
    return parsed;
}

int numberOption(std::string_view option, std::string_view text, int min, int max) {
    try {
        return zarn::parseNumberArgument(option, text, min, max);
    } catch (const zarn::NumberArgumentError& e) {
        throw UsageError(e.what());
    }
}

} // namespace zarnctl
