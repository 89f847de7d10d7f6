// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message dialog: buttons, results, default and Escape buttons, texts.
#include "UiTestSupport.h"
#include "ui/MessageDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace zarn;

// Registers ButtonSet with Qt's type system so that defaultAndEscape_data can use it as a QTest
// column and defaultAndEscape can read it back with QFETCH.
Q_DECLARE_METATYPE(zarn::ButtonSet)

namespace {

// Captions follow the same button order as the names table in buttonResults_data. The texts test
// expects dialog types 0 to 4 to get these titles in this order, so an entry moved here changes
// which button or type shows it.
MessageDlgTexts englishTexts() {
    MessageDlgTexts t;
    t.buttonCaptions = {"&Yes",   "&No",     "&OK",    "&Cancel",    "&Abort",
                        "&Retry", "&Ignore", "&All",   "N&o to All", "Yes to A&ll",
                        "&Help",  "&Close",  "Cus&tom"};
    t.dialogTitles = {"Warning", "Error", "Information", "Confirmation", "Custom"};
    return t;
}

} // namespace

class MessageDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each test starts with the English texts again, even
    // after textsEmptyBeforeLanguage has cleared them.
    void init() { setMessageDlgTexts(englishTexts()); }

    // The default and Escape columns hold the objectName of the expected button, with an empty
    // string when the dialog has no such button.
    void defaultAndEscape_data() {
        QTest::addColumn<ButtonSet>("buttons");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("escapeName");
        QTest::addColumn<int>("enterResult");
        QTest::addColumn<int>("escapeResult"); // -1: Escape leaves the dialog open
        using B = DialogButton;
        // The result columns are int, so each ModalResult is cast before it goes into a row.
        const auto code = [](ModalResult r) { return static_cast<int>(r); };
        QTest::newRow("yes-no-cancel") << ButtonSet{B::Yes, B::No, B::Cancel} << "Yes"
                                       << "Cancel" << code(modal::Yes) << code(modal::Cancel);
        QTest::newRow("yes-no") << ButtonSet{B::Yes, B::No} << "Yes"
                                << "No" << code(modal::Yes) << code(modal::No);
        QTest::newRow("ok-cancel") << ButtonSet{B::Ok, B::Cancel} << "OK"
                                   << "Cancel" << code(modal::Ok) << code(modal::Cancel);
        QTest::newRow("ok-only") << ButtonSet{B::Ok} << "OK"
                                 << "OK" << code(modal::Ok) << code(modal::Ok);
        // With both Yes and OK in the set, this row expects OK to take both the Enter and the
        // Escape role.
        QTest::newRow("yes-ok: OK wins") << ButtonSet{B::Yes, B::Ok} << "OK"
                                         << "OK" << code(modal::Ok) << code(modal::Ok);
        // defaultTo moves the default to No. The row expects Escape to land on No as well, so both
        // keys give the safe answer.
        QTest::newRow("yes-no, No the safe default")
            << ButtonSet{B::Yes, B::No}.defaultTo(B::No) << "No"
            << "No" << code(modal::No) << code(modal::No);
        // The set has no Cancel, No or OK button, so there is no Escape button. The -1 tells
        // defaultAndEscape to check that the form stays open.
        QTest::newRow("abort-retry-ignore") << ButtonSet{B::Abort, B::Retry, B::Ignore} << "Retry"
                                            << "" << code(modal::Retry) << -1;
    }
    void defaultAndEscape() {
        QFETCH(ButtonSet, buttons);
        QFETCH(QString, defaultName);
        QFETCH(QString, escapeName);
        QFETCH(int, enterResult);
        QFETCH(int, escapeResult);

        {
            // The help context 0 is passed but unused here. This first form only checks the
            // default and Escape buttons and what the Escape key does.
            TMessageForm form("Question?", DialogType::Confirmation, buttons, 0);
            QCOMPARE(form.defaultButton() ? form.defaultButton()->objectName() : QString(),
                     defaultName);
            QCOMPARE(form.escapeButton() ? form.escapeButton()->objectName() : QString(),
                     escapeName);
            form.show();
            QTest::keyClick(&form, Qt::Key_Escape);
            if (escapeResult < 0) {
                QVERIFY(form.isVisible());
            } else {
                QVERIFY(!form.isVisible());
                QCOMPARE(form.result(), escapeResult);
            }
        }
        {
            // This is a new form, because the first one has usually been closed by Escape.
            TMessageForm form("Question?", DialogType::Confirmation, buttons, 0);
            form.show();
            // Activating the form and focusing its default button makes Return reach that button.
            // If no widget has focus, the key goes to the form itself.
            QApplication::setActiveWindow(&form);
            form.defaultButton()->setFocus();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget*>(&form),
                            Qt::Key_Return);
            QVERIFY(!form.isVisible());
            QCOMPARE(form.result(), enterResult);
        }
    }

    void buttonResults_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        // Index i in both arrays is the DialogButton value, so row "Yes" pairs button 0 with
        // expected result 6, and "Close" pairs 11 with 30.
        const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0, 30, 31};
        const char* names[] = {"Yes", "No",      "OK",       "Cancel", "Abort", "Retry", "Ignore",
                               "All", "NoToAll", "YesToAll", "Help",   "Close", "Custom"};
        for (int i = 0; i < MessageButtonCount; ++i) {
            // Help is skipped because clicking it does not close the dialog (see
            // helpDoesNotClose), so messageDlg would never return.
            if (i != static_cast<int>(DialogButton::Help))
                QTest::newRow(names[i]) << i << results[i];
        }
    }
    void buttonResults() {
        QFETCH(int, button);
        QFETCH(int, result);
        const auto kind = static_cast<DialogButton>(button);
        // The step clicks the chosen button once the dialog opens modally. messageDlg below blocks
        // until that click closes it.
        const auto buttonStep = test::onNextModal([kind](QWidget* w) {
            auto* form = qobject_cast<TMessageForm*>(w);
            QVERIFY(form);
            form->button(kind)->click();
        });
        // Help is added to every set so the dialog always has a second button next to the one
        // under test.
        QCOMPARE(static_cast<int>(
                     messageDlg("Pick one", DialogType::Information, {kind, DialogButton::Help})),
                 result);
    }

    // Help shows the help and leaves the question open.
    void helpDoesNotClose() {
        int helpCalls = 0;
        int helpContext = -1;
        // The handler captures locals by reference. It is cleared at the end of the test so that
        // no later test calls it after these locals are gone.
        setMessageHelpHandler([&](int context, const std::string&) {
            ++helpCalls;
            helpContext = context;
        });
        // The context 17 must come through to the help handler unchanged.
        TMessageForm form("Need help?", DialogType::Warning, {DialogButton::Ok, DialogButton::Help},
                          17);
        form.show();
        form.button(DialogButton::Help)->click();
        QCOMPARE(helpCalls, 1);
        QCOMPARE(helpContext, 17);
        QVERIFY(form.isVisible());
        form.button(DialogButton::Ok)->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), static_cast<int>(modal::Ok));
        setMessageHelpHandler({});
    }

    void texts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("warning") << 0 << "Warning" << true;
        QTest::newRow("error") << 1 << "Error" << true;
        QTest::newRow("information") << 2 << "Information" << true;
        QTest::newRow("confirmation") << 3 << "Confirmation" << true;
        QTest::newRow("custom") << 4 << "Custom" << false;
    }
    void texts() {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(bool, hasIcon);
        // The message uses "\r" as its line break, and the label is expected to show "\n" instead.
        TMessageForm form("Line one\rLine two", static_cast<DialogType>(type),
                          {DialogButton::Yes, DialogButton::NoToAll}, 0);
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(form.button(DialogButton::Yes)->text(), QStringLiteral("&Yes"));
        QCOMPARE(form.button(DialogButton::NoToAll)->text(), QStringLiteral("N&o to All"));
        // Yes shows an icon next to its caption, while NoToAll has only its caption.
        QVERIFY(!form.button(DialogButton::Yes)->icon().isNull());
        QVERIFY(form.button(DialogButton::NoToAll)->icon().isNull()); // caption only
        QCOMPARE(form.iconLabel() != nullptr, hasIcon);
        QCOMPARE(form.messageLabel()->text(), QStringLiteral("Line one\nLine two"));
        // Buttons left to right in table order.
        QVERIFY(form.button(DialogButton::Yes)->x() < form.button(DialogButton::NoToAll)->x());
    }

    void textsEmptyBeforeLanguage() {
        // With no language texts set, both the title and the button caption come out empty rather
        // than falling back to built-in English.
        setMessageDlgTexts({});
        TMessageForm form("x", DialogType::Error, {DialogButton::Ok}, 0);
        QCOMPARE(form.windowTitle(), QString());
        QCOMPARE(form.button(DialogButton::Ok)->text(), QString());
    }

    void layout() {
        std::string longText;
        // The 200 repeats make one long line of text. It must wrap to at most wrapWidth plus one
        // pixel, use more than half of it, and take over three text lines.
        for (int i = 0; i < 200; ++i)
            longText += "measurement ";
        TMessageForm wide(longText, DialogType::Custom, {DialogButton::Ok}, 0);
        QVERIFY(wide.messageLabel()->width() <= TMessageForm::wrapWidth() + 1);
        QVERIFY(wide.messageLabel()->width() > TMessageForm::wrapWidth() / 2);
        QVERIFY(wide.messageLabel()->height() > 3 * wide.fontMetrics().height());
        QVERIFY(wide.button(DialogButton::Ok)->y() > wide.messageLabel()->geometry().bottom());

        // One short line next to an icon still takes the icon's 32 pixels.
        TMessageForm small("Saved.", DialogType::Information, {DialogButton::Ok}, 0);
        // A single short line is lower than the icon, so the OK button is still placed below the
        // icon's full 32 pixels.
        QVERIFY(small.messageLabel()->height() < 32);
        QVERIFY(small.button(DialogButton::Ok)->y() >= small.iconLabel()->y() + 32);
        QVERIFY(small.messageLabel()->x() > small.iconLabel()->geometry().right());
    }

    void position() {
        // The step checks that the dialog opened at the x and y passed to messageDlgPos, here 40
        // and 50.
        const auto placedStep = test::onNextModal([](QWidget* w) {
            QCOMPARE(w->pos(), QPoint(40, 50));
            qobject_cast<TMessageForm*>(w)->button(DialogButton::Ok)->click();
        });
        QCOMPARE(messageDlgPos("here", DialogType::Warning, {DialogButton::Ok}, 0, 40, 50),
                 modal::Ok);
        // showMessage is expected to open a Custom dialog with no icon and an OK button.
        const auto plainStep = test::onNextModal([](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Custom"));
            QVERIFY(!qobject_cast<TMessageForm*>(w)->iconLabel());
            qobject_cast<TMessageForm*>(w)->button(DialogButton::Ok)->click();
        });
        showMessage("plain notice");
    }
};

QTEST_MAIN(MessageDlgTest)
#include "test_ui_messagedlg.moc"
