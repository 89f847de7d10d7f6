// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HelpWindow.h"

#include "core/base/UserInteraction.h"
#include "core/session/ProgramSession.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zarn {

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    // The guide opens in a window of its own, with title, close and minimise/maximise buttons, and
    // a bar of Back and Home buttons above the browser.
    resize(760, 640);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // The guide stays inside the window; links leaving it are handed to the desktop.
    browser_->setOpenExternalLinks(false);
    // With both automatic openings off, a click only emits anchorClicked, so the handler below is
    // the one place where a link is followed.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A relative link such as "part2.html#wiring" is resolved against the page shown, so the
        // guide's pages can link to each other by name; a URL with another scheme goes to the
        // system's handler.
        if (url.isLocalFile() || url.isRelative() || url.scheme().isEmpty())
            browser_->setSource(browser_->source().resolved(url));
        else
            QDesktopServices::openUrl(url);
    });

    auto* back = new QPushButton(QStringLiteral("<"), this);
    back->setObjectName(QStringLiteral("BackBtn"));
    back->setFixedWidth(36);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    // Back is enabled only while there is history to go back to; it starts disabled because
    // nothing has been loaded yet.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    auto* home = new QPushButton(QStringLiteral("\u2302"), this);
    home->setObjectName(QStringLiteral("HomeBtn"));
    home->setFixedWidth(36);
    // Home leads to the first page of the history, which showContents makes the guide's contents
    // page.
    connect(home, &QPushButton::clicked, browser_, &QTextBrowser::home);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(home);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(browser_);
}

bool HelpWindow::showContents(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    file_ = info.absoluteFilePath();
    // With the history cleared first, the new file becomes the first entry, where Home leads and
    // where Back stops.
    browser_->clearHistory();
    browser_->setSource(QUrl::fromLocalFile(file_));
    // The loaded page's HTML title names the window; a page without one is named by its file name.
    setWindowTitle(browser_->documentTitle().isEmpty() ? info.fileName()
                                                       : browser_->documentTitle());
    show();
    raise();
    activateWindow();
    return true;
}

QString HelpWindow::guideFile(const ProgramSession& session) {
    const std::string& full = session.program().helpFileName();
    // Only the last part of the language's file name is kept, so "docs/guide.html" gives
    // "guide.html", which is looked for in the help folder first; when it is not there, the full
    // name is returned whether it exists or not, and showContents reports it.
    const size_t slash = full.rfind('/');
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (name.empty())
        return {};
    const QString inHelp = QString::fromStdString(session.paths().dataDir + "help/" + name);
    if (QFileInfo::exists(inHelp))
        return inHelp;
    return QString::fromStdString(full);
}

void HelpWindow::showGuide(const ProgramSession& session, UserInteraction& ui) {
    const QString file = guideFile(session);
    const TLStr& texts = session.program().texts();
    if (file.isEmpty()) {
        // An empty name and an absent file give different messages; the second adds the path it
        // looked at after a "\r".
        ui.messageDlg(texts.text("NoHelpFile_40"), DialogType::Error, {DialogButton::Ok});
    } else if (!showContents(file)) {
        ui.messageDlg(texts.text("HelpFileMissing_40") + "\r" +
                          QFile::encodeName(file).toStdString(),
                      DialogType::Error, {DialogButton::Ok});
    }
}

void HelpWindow::followLanguage(const ProgramSession& session) {
    // A hidden window is left alone; showGuide looks up the new language's file the next time it
    // is asked.
    if (!isVisible())
        return;
    const QString file = guideFile(session);
    // Without a guide in the new language, the window closes instead of keeping the old language's
    // page.
    if (file.isEmpty() || !showContents(file))
        close();
}

} // namespace zarn
