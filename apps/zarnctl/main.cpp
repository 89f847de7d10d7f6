// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl: structure files and the instrument from the command line.
#include "Command.h"
#include "ModuleCommands.h"
#include "StandardOutput.h"
#include "TerminalInteraction.h"
#include "core/app/Configuration.h"
#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {

constexpr size_t HelpWidth = 79;
// 128 + SIGPIPE, as a shell reports a program that the signal ended.
constexpr int ExitStoppedReader = 141;

// The first sentence of a command's summary, whole, on lines of at most HelpWidth columns
// after `indent`.
std::string firstSentence(const std::string& summary, const std::string& indent) {
    std::string sentence;
    for (size_t i = 0; i < summary.size(); ++i) {
        const char c = summary[i] == '\n' ? ' ' : summary[i];
        if (c == ' ' && (sentence.empty() || sentence.back() == ' '))
            continue;
        sentence += c;
        if (c == '.' &&
            (i + 1 == summary.size() || summary[i + 1] == ' ' || summary[i + 1] == '\n'))
            break;
    }
    std::string out = indent;
    size_t lineStart = 0;
    size_t start = 0;
    while (start < sentence.size()) {
        size_t end = sentence.find(' ', start);
        if (end == std::string::npos)
            end = sentence.size();
        const std::string word = sentence.substr(start, end - start);
        const size_t column = out.size() - lineStart;
        if (column > indent.size() && column + 1 + word.size() > HelpWidth) {
            out += '\n';
            lineStart = out.size();
            out += indent;
        } else if (column > indent.size()) {
            out += ' ';
        }
        out += word;
        start = end + 1;
    }
    return out;
}

void printUsage(std::ostream& os) {
    os << "Usage: zarnctl [--program-dir DIR] COMMAND [ARGS...]\n"
          "       zarnctl --help | help [COMMAND] | --version\n\n"
          "Options:\n"
          "  --program-dir DIR  folder with ZARN.INI and the language files (default: as\n"
          "                     zarn finds them: the folder of the executable, or\n"
          "                     ../share/zarn when installed)\n"
          "  -h, --help         this help; COMMAND --help shows the command's help\n"
          "  --version          the program's version\n\n"
          "Commands:\n";
    for (const auto& [name, info] : zarnctl::CommandRegistry::instance().all())
        os << "  " << name << (info.synopsis.empty() ? "" : " ") << info.synopsis << '\n'
           << firstSentence(info.summary, "      ") << '\n';
    os << "\nAn argument longer than 4096 bytes is refused (exit 2).\n"
          "Exit status: 0 done, 2 wrong arguments, 1 a failure; some commands have more\n"
          "(zarnctl help COMMAND). What a command prints is part of its result: when\n"
          "standard output cannot take all of it, the status is 2 with \"cannot write the\n"
          "standard output: REASON\", or 141 without a message when its reader stopped\n"
          "early (a pipe into head); never 0, nor a status that reports findings.\n";
}

void printCommandUsage(std::ostream& os, const zarnctl::CommandInfo& info) {
    os << "Usage: zarnctl [--program-dir DIR] " << info.name << ' ' << info.synopsis << "\n\n"
       << info.summary << '\n';
}

// `help` is no registered command, but it has its own help.
void printHelpUsage(std::ostream& os) {
    os << "Usage: zarnctl help [COMMAND]\n\n"
          "Prints the list of commands, or the help of COMMAND (the same as\n"
          "zarnctl COMMAND --help).\n"
          "Exit status: 0 printed, 2 no such command.\n";
}

} // namespace

// Runs zarnctl and gives its exit status; `name` becomes the command's name once it is known.
int run(int argc, char** argv, std::string& name) {
    // A command ended by a signal leaves none of its temporary files, and a full file or a
    // closed pipe is a named write error; the instrument commands take SIGINT, SIGTERM and
    // SIGHUP over while they talk to the instrument.
    zarn::installWriteSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    // No file name (PATH_MAX) and no value a command takes is longer: a longer one is refused
    // before any message quotes it whole or anything is named by it.
    constexpr size_t MaxArgumentBytes = 4096;
    for (const std::string& a : args)
        if (a.size() > MaxArgumentBytes) {
            std::cerr << "zarnctl: an argument of " << a.size()
                      << " bytes is longer than any a command takes (" << MaxArgumentBytes
                      << " at most): \"" << zarn::shownArgument(a) << "\"\n";
            return 2;
        }
    std::optional<std::string> programDir;
    std::vector<std::string> rest;
    bool help = false;

    // Global options may stand anywhere before "--"; the command sees everything else.
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool programDirOption =
            !optionsEnded && (a == "--program-dir" || a.rfind("--program-dir=", 0) == 0);
        if (programDirOption && programDir) {
            std::cerr << "zarnctl: option --program-dir is given more than once\n";
            return 2;
        }
        if (programDirOption && a == "--program-dir") {
            if (i + 1 >= args.size()) {
                std::cerr << "zarnctl: option --program-dir needs a value\n";
                return 2;
            }
            programDir = args[++i];
        } else if (programDirOption) {
            programDir = a.substr(14);
        } else if (!optionsEnded && rest.empty() && a == "--version") {
            std::cout << "zarnctl " << zarn::Configuration::Version << '\n';
            return 0;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            help = true;
        } else {
            if (a == "--")
                optionsEnded = true;
            rest.push_back(a);
        }
    }

    auto& registry = zarnctl::CommandRegistry::instance();
    // The commands of the module are loaded only when one of them is asked for, or listed.
    const auto loadModule = [] {
        std::string why;
        if (!zarnctl::loadModuleCommands(why))
            std::cerr << "zarnctl: " << zarn::escapeControls(why, "\n") << '\n';
    };
    if (rest.empty() || (rest[0] == "help" && rest.size() == 1)) {
        loadModule();
        printUsage(help || !rest.empty() ? std::cout : std::cerr);
        return help || !rest.empty() ? 0 : 2;
    }
    name = rest[0];
    if (name == "help") {
        if (rest.size() > 2) {
            std::cerr << "zarnctl help: one COMMAND at most\n";
            printHelpUsage(std::cerr);
            return 2;
        }
        name = rest[1];
        help = true;
        if (name == "help") {
            printHelpUsage(std::cout);
            return 0;
        }
    }
    const auto* command = registry.find(name);
    if (!command) {
        loadModule();
        command = registry.find(name);
    }
    if (!command) {
        std::cerr << "zarnctl: unknown command \"" << zarn::shownArgument(name)
                  << "\" (see zarnctl --help)\n";
        return 2;
    }
    if (help) {
        printCommandUsage(std::cout, *command);
        return 0;
    }
    // The files are found as zarn finds them: an installed zarnctl reads ../share/zarn and
    // keeps its settings in $XDG_CONFIG_HOME/zarn when its own folder is not writable.
    const zarn::ProgramPaths paths =
        zarn::ProgramPaths::resolve(zarn::ProgramPaths::executableDir(), programDir);
    if (!std::filesystem::is_directory(paths.dataDir)) {
        std::cerr << "zarnctl: program directory " << zarn::escapeControls(paths.dataDir)
                  << " does not exist\n";
        return 2;
    }

    zarnctl::TerminalInteraction ui(std::cerr);
    zarnctl::Context ctx{paths, {rest.begin() + 1, rest.end()}, std::cout, std::cerr, ui};
    try {
        return command->run(ctx);
    } catch (const zarnctl::UsageError& e) {
        std::cerr << "zarnctl " << name << ": " << zarnctl::errorText(e) << '\n';
        std::cerr << "Usage: zarnctl " << name << ' ' << command->synopsis << '\n';
        return 2;
    } catch (const zarnctl::NotWholeError& e) {
        std::cerr << "zarnctl " << name << ": " << zarnctl::errorText(e) << '\n';
        return zarnctl::NotWholeError::ExitStatus;
    } catch (const std::exception& e) {
        std::cerr << "zarnctl " << name << ": " << zarnctl::errorText(e) << '\n';
        return 1;
    }
}

int main(int argc, char** argv) {
    // Every command's standard output goes through one buffer that keeps the first write
    // error. Never freed: the stream may still be flushed while the program ends.
    auto* out = new zarnctl::StandardOutput(STDOUT_FILENO);
    std::cout.rdbuf(out);
    // A terminal sees each line as it is printed, between the messages on standard error.
    if (::isatty(STDOUT_FILENO))
        std::cout.setf(std::ios::unitbuf);
    std::string name;
    const int status = run(argc, argv, name);
    // What a command printed is part of its result: one that did not all get there turns
    // success (0) and the statuses that are results (1: findings, changes, warnings) into a
    // failure. A reader that stopped early (a pipe into head) gets the status of a program
    // that SIGPIPE ended, and no message, as that program would give none.
    std::cout.flush();
    const int error = out->error();
    if (error == 0 || status >= 2)
        return status;
    if (error == EPIPE)
        return ExitStoppedReader;
    std::cerr << "zarnctl" << (name.empty() ? "" : " ") << zarn::shownArgument(name)
              << ": cannot write the standard output: " << std::strerror(error) << '\n';
    return 2;
}
