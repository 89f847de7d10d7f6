// SPDX-License-Identifier: GPL-3.0-or-later
// Every window speaks the language in use: Qt's own dialogs (the file dialog of File > Open
// shows Qt's translation of the language chosen at start-up, and follows a switch of
// language), and the texts zarn added to the language files.
#include "UiTestSupport.h"
#include "support/ScriptedInteraction.h"
#include "ui/Form1.h"
#include "ui/SelectLanguage.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace zarn;

namespace {

// The label texts of the file dialog that File > Open shows, read while it is open.
QStringList fileDialogLabels(TForm1& w) {
    QStringList labels;
    const auto dialogStep = test::onNextModal([&labels](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        if (fd) {
            for (const char* name : {"lookInLabel", "fileNameLabel"})
                labels << test::named<QLabel>(*fd, name)->text();
        }
        QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
    });
    test::waitForTheJob(w.operations(), [&] { w.Open1Click(); });
    return labels;
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    // Language numbers as in Select Language: 1 English, 2 Slovenian, 3 German.
    void fileDialogInTheLanguage_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("english") << QByteArray("1")
                                 << QStringList{QStringLiteral("Look in:"),
                                                QStringLiteral("File &name:")};
        QTest::newRow("german") << QByteArray("3")
                                << QStringList{QStringLiteral("Suchen in:"),
                                               QStringLiteral("Datei&name:")};
    }
    void fileDialogInTheLanguage() {
        QFETCH(QByteArray, language);
        QFETCH(QStringList, labels);
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=" + language + "\r\n");
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()));
        QVERIFY(w.startUp());
        w.show();
        QCOMPARE(fileDialogLabels(w), labels);
    }

    // Slovenian has a translation of its own; then back to English leaves no German behind.
    void fileDialogFollowsTheLanguageSwitch() {
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=3\r\n");
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()));
        QVERIFY(w.startUp());
        w.show();
        const QStringList german = fileDialogLabels(w);
        auto choose = [&w](int index) {
            const auto languageStep = test::onNextModal([index](QWidget* dlg) {
                auto* d = qobject_cast<TSelectLanguage*>(dlg);
                d->LangGroup->findChildren<QRadioButton*>()[index]->click();
                d->OKBtn->click();
            });
            w.SelectLanguage1Click();
        };
        choose(1);
        const QStringList slovene = fileDialogLabels(w);
        QCOMPARE(slovene.size(), 2);
        QVERIFY2(slovene != german && !slovene.contains(QStringLiteral("Look in:")),
                 qPrintable(slovene.join(", ")));
        choose(0);
        QCOMPARE(fileDialogLabels(w),
                 (QStringList{QStringLiteral("Look in:"), QStringLiteral("File &name:")}));
    }

    // Help > Contents without its guide says so in the language in use.
    void helpFileMissing_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("english") << QByteArray("1") << QStringLiteral("The help file is missing:");
        QTest::newRow("slovenian")
            << QByteArray("2") << QString::fromUtf8("Datoteka pomoči manjka:");
        QTest::newRow("german") << QByteArray("3") << QStringLiteral("Die Hilfedatei fehlt:");
    }
    void helpFileMissing() {
        QFETCH(QByteArray, language);
        QFETCH(QString, message);
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=" + language + "\r\n");
        QDir(dir.file(QStringLiteral("help"))).removeRecursively();
        ScriptedInteraction ui;
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(w.startUp());
        w.Contents1Click();
        QCOMPARE(ui.messages.size(), size_t(1));
        const QString shown = QString::fromStdString(ui.messages[0].text);
        QVERIFY2(shown.startsWith(message + QLatin1Char('\r')), qPrintable(shown));
        QVERIFY(shown.endsWith(QStringLiteral(".HTM")));
    }
};

QTEST_MAIN(TranslationsTest)
#include "test_ui_translations.moc"
