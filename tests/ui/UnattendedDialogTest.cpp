// Started with "-close" nobody is at the screen: every message box and question goes to the
// log and returns at once with its safe answer.
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/dialogs/MyDialog.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvex::ui;

namespace {

class Unattended : public ::testing::Test {
protected:
    // Creates the log and the language label and switches on unattended mode. It then starts a
    // watchdog that, every 20 ms, records the title of any modal box that did open and closes it,
    // so the test finishes and reports the box instead of hanging.
    void SetUp() override {
        log = std::make_unique<TLogView>();
        langTo = std::make_unique<QLabel>(QStringLiteral("en")); // Czech active
        registerLanguageLabel(langTo.get());
        setUnattended(true);
        // A box that opens anyway would hold the test for ever: note it and close it.
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown << modal->windowTitle();
                modal->close();
            }
        });
        watchdog.start();
    }
    void TearDown() override {
        // Unattended mode and the label are global, so both are reset here or they would leak into
        // later tests.
        setUnattended(false);
        registerLanguageLabel(nullptr);
    }
    // The last line without its time stamp.
    QString lastLine() const {
        // Takes what follows the first double space, which ends the time stamp; an empty log gives
        // an empty string.
        const QString line = log->lines().isEmpty() ? QString() : log->lines().last();
        return line.mid(line.indexOf(QStringLiteral("  ")) + 2);
    }

    std::unique_ptr<TLogView> log;
    std::unique_ptr<QLabel> langTo;
    QTimer watchdog;
    QStringList shown;
};

// The fourth caption is the one chosen as the safe answer in the backup case, where answers count
// from 1.
const QStringList kBackupButtons{QStringLiteral("Ignorovat"), QStringLiteral("Zkusit znovu"),
                                 QString::fromUtf8("Vypnout zálohování"), QString::fromUtf8("Přerušit nahrazování")};

} // namespace

TEST_F(Unattended, BoxesAreLoggedAndAnsweredWithoutShowing) {
    // Each case opens a box and returns its result, paired with the answer expected and the exact
    // log line expected.
    struct Case {
        const char* what;
        std::function<int()> show;
        int answer;
        QString line;
    };
    const Case cases[] = {
        {"message box: logged on one line, read",
         [] {
             // The Czech text is the one logged, the CRLF breaks become " | ", and the trailing
             // break is dropped.
             showMsgLocale(QString::fromUtf8("Následující soubory nebyly nalezeny:\r\n/a/x\r\n/b/y\r\n"),
                           QStringLiteral("The following files could not be found:\r\n/a/x\r\n/b/y\r\n"));
             return 0;
         },
         0, QString::fromUtf8("bez obsluhy, zpráva: Následující soubory nebyly nalezeny: | /a/x | /b/y")},
        {"one-button dialog: a message, read",
         [] {
             // A box with a single button is logged as a message with its title and answers 1.
             return MyDialog(QStringLiteral("Quorvex"), QString::fromUtf8("Nepovedlo se uložit /d/qx.cfg"), 0,
                             {QStringLiteral("OK")}, DlgType::Error, mbOK);
         },
         1, QString::fromUtf8("bez obsluhy, zpráva \"Quorvex\": Nepovedlo se uložit /d/qx.cfg")},
        {"question without a safe answer: closed",
         [] {
             // No safe answer is given, so the box is closed and returns -1.
             return MyDialog(QString::fromUtf8("Obnovit nastavení"), QString::fromUtf8("Chcete zachovat historii úkonů?"), 0,
                             {QStringLiteral("Zachovat"), QStringLiteral("Smazat"), QString::fromUtf8("Přerušit")},
                             DlgType::Confirmation, mbYes | mbNo | mbCancel);
         },
         -1, QString::fromUtf8("bez obsluhy, otázka \"Obnovit nastavení\": Chcete zachovat historii úkonů? -> zavřeno bez odpovědi")},
        {"question with its safe answer",
         [] {
             // The last argument 4 picks the fourth button, "Přerušit nahrazování", as the answer.
             // Both the CRLF and the lone LF in the text turn into " | ".
             return MyDialog(QString::fromUtf8("Chyba zálohování"), QStringLiteral("Nelze vytvořit\r\n/d/a\nb"), 140,
                             kBackupButtons, DlgType::Confirmation, mbNo | mbAbort | mbRetry | mbIgnore, nullptr, 4);
         },
         4, QString::fromUtf8("bez obsluhy, otázka \"Chyba zálohování\": Nelze vytvořit | /d/a | b -> odpověď \"Přerušit nahrazování\"")},
        {"accelerators left out of the logged caption",
         [] {
             // Safe answer 1 is "&Stop"; the accelerator mark is removed before the caption is
             // logged.
             return MyDialog(QStringLiteral("Abort"), QStringLiteral("Stop replacing?"), 140,
                             {QStringLiteral("&Stop"), QStringLiteral("&Continue")}, DlgType::Confirmation, mbYes | mbNo,
                             nullptr, 1);
         },
         1, QString::fromUtf8("bez obsluhy, otázka \"Abort\": Stop replacing? -> odpověď \"Stop\"")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.show(), c.answer) << c.what;
        EXPECT_EQ(lastLine(), c.line) << c.what;
    }
    // Runs pending events so that a box still open can reach the watchdog before shown is checked.
    QApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    // Every box made exactly one log line, a multi-line text included.
    EXPECT_EQ(log->lines().size(), static_cast<int>(std::size(cases)));
}

TEST_F(Unattended, LogLineIsInTheActiveLanguageAndControlCharactersAreEscaped) {
    // With the other language active, the English text of each pair is logged.
    langTo->setText(QStringLiteral("cs")); // English active
    showMsgLocale(QString::fromUtf8("soubor nenalezen"), QStringLiteral("file\x1b[2J not found\t!"));
    // The escape character and the tab are written out as \x1b and \t, so they cannot act on a
    // terminal that shows the log.
    EXPECT_EQ(lastLine(), QStringLiteral("unattended, message: file\\x1b[2J not found\\t!"));
    // Safe answer 3 chooses the third caption, "Abort Replacement", and 3 is returned.
    EXPECT_EQ(MyDialog(QStringLiteral("Backup Error"), QStringLiteral("Cannot open"), 140,
                       {QStringLiteral("Ignore"), QStringLiteral("Disable Backup"), QStringLiteral("Abort Replacement")},
                       DlgType::Confirmation, mbYes | mbNo | mbAbort, nullptr, 3),
              3);
    EXPECT_EQ(lastLine(), QStringLiteral("unattended, question \"Backup Error\": Cannot open -> answered \"Abort Replacement\""));
}
