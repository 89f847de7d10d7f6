// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleCommands.h"

#include "Command.h"
#include "core/session/ProgramPaths.h"

#include <dlfcn.h>

namespace zarnctl {

namespace {

constexpr const char* ModuleName = "zarnctl-commands.so";
// Installed, the module is in lib/zarn/zarnctl beside bin/: a folder of its own, below the
// program's private lib/zarn, which the dynamic linker's cache (ldconfig) never reads.
constexpr const char* InstalledFolder = "../lib/zarn/zarnctl/";

} // namespace

bool loadModuleCommands(std::string& why) {
    static bool loaded = false;
    static std::string failed;
    if (loaded || !failed.empty()) {
        why = failed;
        return loaded;
    }
    const std::string exeDir = zarn::ProgramPaths::executableDir();
    for (const std::string& path : {exeDir + ModuleName, exeDir + InstalledFolder + ModuleName}) {
        // Never unloaded: its commands stay registered to the end of the process.
        if (::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            loaded = true;
            failed.clear();
            return true;
        }
        const char* error = ::dlerror();
        failed += (failed.empty() ? "" : "; ") + std::string(error ? error : path);
    }
    failed = "the commands of " + std::string(ModuleName) + " cannot be loaded (" + failed + ")";
    why = failed;
    return false;
}

std::optional<std::string> archiveOption(const ParsedArgs& args) {
    auto given = args.value("--archive");
    if (given && given->empty())
        throw UsageError("--archive needs an archive (a file or a postgresql:// URL)");
    return given;
}

ReceivedFileArchiving& receivedFileArchiving() {
    static ReceivedFileArchiving archiving;
    return archiving;
}

const ReceivedFileArchiving& loadedFileArchiving() {
    std::string why;
    if (!loadModuleCommands(why) || !receivedFileArchiving().add)
        throw CommandError("the archive cannot be used: " + why);
    return receivedFileArchiving();
}

} // namespace zarnctl
