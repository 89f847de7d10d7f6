// SPDX-License-Identifier: GPL-3.0-or-later
// zarn [FILE] [--program-dir DIR] [--simulator]
//
// The desktop companion of the installation testers: opens FILE (a structure file) when
// given. --program-dir takes ZARN.INI, the language files and the help from DIR.
// --simulator starts a simulated instrument for this run and points COM1 at it, so that
// Instrument > Receive Results shows real data without an instrument at hand.
#include "core/app/Configuration.h"
#include "core/base/AtomicFile.h"
#include "core/session/CommandLine.h"
#include "core/session/ProgramPaths.h"
#include "sim/SimulatorLink.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

// The version the program shows is the one the build and the package carry.
static_assert(zarn::Configuration::Version == ZARN_PROJECT_VERSION);

namespace {

// The program's icon in every size rendered from its SVG, for the title bar and task bar.
QIcon programIcon() {
    QIcon icon;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral(ZARN_APP_ID ".png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    // Read before the GUI starts: --help, --version and a wrong option need no display.
    const zarn::CommandLine cl = zarn::parseCommandLine({argv + 1, argv + argc});
    if (!cl.error.empty()) {
        std::fprintf(stderr, "zarn: %s\n%s", cl.error.c_str(), zarn::CommandLineUsage);
        return 2;
    }
    if (cl.help) {
        std::fputs(zarn::CommandLineUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("zarn %s\n", std::string(zarn::Configuration::Version).c_str());
        return 0;
    }

    // Every file is written by the one write path, with its rules for signals.
    zarn::installWriteSignals();
    QApplication app(argc, argv);
    // The application's title is the executable's name up to its first dot.
    app.setApplicationName(QFileInfo(app.applicationFilePath()).fileName().section('.', 0, 0));
    // Desktops match the window to its desktop file (its icon, its name in the task bar);
    // other window managers take the icon from the window itself.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZARN_APP_ID));
    QApplication::setWindowIcon(programIcon());

    const zarn::ProgramPaths paths =
        zarn::ProgramPaths::resolve(zarn::ProgramPaths::executableDir(), cl.programDir);
    zarn::TForm1 form(paths);
    if (!form.startUp())
        return 1;
    std::unique_ptr<zarn::SimulatorLink> instrument;
    if (cl.simulator) {
        instrument = std::make_unique<zarn::SimulatorLink>(zarn::InstrumentSimulator(
            {zarn::defaultIdentificationPayload(), zarn::generatedRecords(200)}));
        form.session().useDeviceForRun(0, instrument->slavePath());
        std::fprintf(stderr, "zarn: simulated instrument on COM1 (%s)\n",
                     instrument->slavePath().c_str());
    }
    if (cl.file)
        form.openStartupFile(*cl.file);
    form.showMaximized();

    if (cl.exitWhenShown) {
        // Timing runs: leave once the first frame of the window has been handled and the file
        // named has been opened (its reading is a job: the window waits for its end).
        const auto leave = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
        if (form.busy())
            QObject::connect(&form.operations(), &zarn::JobRunner::ended, &app, leave);
        else
            leave();
    }
    return app.exec();
}
