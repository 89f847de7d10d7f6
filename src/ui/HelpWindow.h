// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Contents: the user guide of the language in use, an HTML file shown offline.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace zarn {

class ProgramSession;
class UserInteraction;

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the guide at its table of contents; false when the file does not exist.
    bool showContents(const QString& path);
    // The guide of the session's language: its file in the help folder of the program's data,
    // else the name as the language gives it; empty before start-up.
    static QString guideFile(const ProgramSession& session);
    // Help › Contents: the guide of the session's language, or a message to `ui` saying why
    // it cannot be shown.
    void showGuide(const ProgramSession& session, UserInteraction& ui);
    // After a language change: an open guide follows it (closing when it has none); a closed
    // one is opened in the new language next time anyway.
    void followLanguage(const ProgramSession& session);
    QTextBrowser* browser() const { return browser_; }
    QString currentFile() const { return file_; }

private:
    QTextBrowser* browser_ = nullptr;
    QString file_;
};

} // namespace zarn
