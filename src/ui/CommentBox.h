// SPDX-License-Identifier: GPL-3.0-or-later
// TCommentBox: the Comments dialog. Up to 200 comment lines and 5 autotest lines, and the
// three switches (print comments, print autotest comments, number pages).
#pragma once

#include "core/base/IniFile.h"
#include "core/inspection/PrintoutComments.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

class DocumentUndo;

// Lines of a memo as the program counts them: a final line break opens no new line.
int memoLineCount(const QString& text);

class TCommentBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int CommentsLimit = PrintoutComments::LineCount;
    static constexpr int SCommLimit = PrintoutComments::AutotestLineCount;

    // Edits the document's comments; OK stores them in the program's settings too, and the
    // document counts as changed when they changed.
    explicit TCommentBox(DocumentUndo& undo, QWidget* parent = nullptr);

    QCheckBox* checkComments = nullptr;
    QPlainTextEdit* Comments = nullptr;
    QWidget* SCommPanel = nullptr;
    QCheckBox* checkSComm = nullptr;
    QPlainTextEdit* SComm = nullptr;
    QCheckBox* checkPageNum = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MemoState {
        QPlainTextEdit* memo;
        int limit;
        QString text; // the text before the latest change
        int caret = 0;
        bool restoring = false;
    };
    void keyPressed(MemoState& m);
    void memoChanged(MemoState& m);
    void remember(MemoState& m);

    DocumentUndo& undo_;
    PrintoutComments& comments_;
    const PrivateProfile& settings_;
    MemoState comments_state_{};
    MemoState scomm_state_{};
};

} // namespace zarn
