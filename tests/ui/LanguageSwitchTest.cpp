/*
 * Tests the Czech/English switch. The text tables must map each Czech text to its English partner
 * and back, and lookUp must match through '&' accelerators and outer blanks but not through case.
 * Calling langToClick twice must restore every caption, hint and menu entry in the main window and
 * in the viewer. The English texts, the handling of placeholder texts, and the switching of the
 * app's own other windows are also checked. Each fixture test starts from the window that
 * WindowFixture builds, and uses its control() and action() helpers to find named widgets.
 */
#include "ui/language/LanguageSwitch.h"
#include "ui/language/LanguageTables.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "WindowFixture.h"
#include "ui/log/TextViewer.h"
#include "ui/specialdefs/SpecialDefinitions.h"
#include "ui/specialdefs/TForm3.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/window/MemoEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using quorvex::ui::TForm1;
namespace lang = quorvex::ui::lang;

namespace {

// Every text the switch may touch in a window, in a stable order.
QStringList textsOf(QWidget* window) {
    // The window title comes first. Each child's texts carry its objectName and ':' as a prefix,
    // so a text that moves to another control shows up as a difference.
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName() + QLatin1Char(':');
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << name + b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) texts << name + g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) texts << name + l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) texts << name + e->text();
        // Every item of a combo box is recorded, not only the current one, because the switch
        // rewrites all items.
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) texts << name + c->itemText(i);
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) texts << name + t->tabText(i);
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i) texts << name + list->item(i)->text();
        // A menu widget contributes the texts of its actions, so popup menus take part in the
        // comparison.
        if (auto* m = qobject_cast<QMenu*>(w))
            for (QAction* a : m->actions()) texts << name + a->text();
        // A hint line is added for every widget, even an empty one, so both snapshots have the
        // same number of entries for the same widgets.
        texts << name + QStringLiteral("hint ") + w->toolTip();
    }
    return texts;
}

using LanguageSwitchFixture = quorvex::test::WindowFixture;

} // namespace

// Looking up a row's Czech text must give its English text, and the reverse. A text shared by two
// rows would make one of those lookups return the other row's partner.
TEST(LanguageTables, EveryTextLeadsBackToItsOwnRow) {
    // A text that two rows share (on either side) would send the switch back to the wrong row.
    struct Named {
        const char* name;
        const lang::TextTable& table;
    };
    const Named tables[] = {{"captions", lang::captionTable()}, {"hints", lang::hintTable()}};
    // The designed tables plus the rows of the later windows: "obnovit starší zálohu…" (a
    // caption and its hint), the LibreOffice hint and the update check box's hint.
    EXPECT_EQ(lang::captionTable().size(), 95);
    // The exact counts pin the table sizes, so a row that is added or dropped fails here before
    // the round trips run.
    EXPECT_EQ(lang::hintTable().size(), 56);
    for (const Named& t : tables) {
        for (const quorvex::LocalText& row : t.table) {
            EXPECT_EQ(quorvex::ui::lookUp(t.table, row.cs), row.en) << t.name << ": " << row.cs.toStdString();
            EXPECT_EQ(quorvex::ui::lookUp(t.table, row.en), row.cs) << t.name << ": " << row.en.toStdString();
        }
    }
    // Menu rows are looked up only from the English side, so only the English to Czech direction
    // is checked for them.
    for (const lang::MenuTable& menu : lang::menuTables())
        for (const quorvex::LocalText& row : menu.rows)
            EXPECT_EQ(quorvex::ui::lookUp(menu.rows, row.en), row.cs) << menu.menu.toStdString();
}

TEST(LanguageTables, MatchingIgnoresAccelaratorsAndOuterBlanksOnly) {
    const lang::TextTable& captions = lang::captionTable();
    struct Case {
        const char* text;
        const char* expected; // nullptr: no row matches
    };
    // "Make replacement" finds the row "Make re&placement" once the '&' is ignored. "Nastavení"
    // returns " Options " with its blanks, because only the input is trimmed for matching.
    const Case cases[] = {
        {"Odstraň", "Remove"},
        {"  &Remove ", "Odstraň"},
        {"vl&ož", "&use"},
        {"vlo&ž", "&use"},
        {"&use", "&vlož"},
        {"Nastavení", " Options "},
        {"odstraň", nullptr},     // case counts
        {"extra DOCX XLSX", nullptr},
        {"", nullptr},
        {"Make replacement", "&Proveď nahrazení"},
    };
    for (const Case& c : cases) {
        const auto result = quorvex::ui::lookUp(captions, QString::fromUtf8(c.text));
        if (c.expected == nullptr) EXPECT_FALSE(result.has_value()) << c.text;
        else EXPECT_EQ(result.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(LanguageSwitchFixture, SwitchingTwiceRestoresEveryCaptionHintAndMenuEntry) {
    // The viewer is a separate top-level window, and its texts are added to the snapshot next to
    // the main window's.
    quorvex::ui::TForm4 viewer;
    // Controls the tools of other tabs bring; the switch treats them by their kind.
    QWidget* results = window->tabPanel(TForm1::ResultsTab);
    // These widgets are parented to the results tab, so the switch and textsOf both reach them
    // through the main window's children.
    auto* remove = new QPushButton(QString::fromUtf8("Odstraň"), results);
    auto* use = new QPushButton(QString::fromUtf8("&Použít"), results);
    auto* save = new QPushButton(QString::fromUtf8("&Uložit"), results);
    auto* insert = new QPushButton(QString::fromUtf8("vl&ož"), results);
    auto* all = new QLineEdit(QString::fromUtf8("vše"), results);
    // The tool button's "vlep" is expected to stay unchanged, which shows that tool buttons are
    // skipped by their kind.
    auto* speed = new QToolButton(results);
    speed->setText(QStringLiteral("vlep"));
    // The actions are taken before the switch, so their texts are read from the same objects
    // afterwards.
    const QList<QAction*> viewerFind = viewer.popupMenu()->actions();

    const QStringList before = textsOf(window.get()) + textsOf(&viewer);
    window->langToClick();
    EXPECT_TRUE(quorvex::ui::englishActive());
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    EXPECT_EQ(use->text(), QStringLiteral("&Use"));
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    // Both "vl&ož" and "vlo&ž" match the same row, so the accelerator position in the input makes
    // no difference.
    EXPECT_EQ(insert->text(), QStringLiteral("&use"));
    EXPECT_EQ(all->text(), QStringLiteral("all"));
    EXPECT_EQ(speed->text(), QStringLiteral("vlep"));
    QStringList viewerEntries;
    for (QAction* a : viewerFind) viewerEntries << a->text();
    EXPECT_TRUE(viewerEntries.contains(QStringLiteral("Find")));
    EXPECT_TRUE(viewerEntries.contains(QStringLiteral("Vymazat"))) << "the viewer's table has no row for it";

    window->langToClick();
    EXPECT_FALSE(quorvex::ui::englishActive());
    // Switching back writes the table's own Czech form "&vlož", not the original "vl&ož". The next
    // line puts the original back before the snapshots are compared.
    EXPECT_EQ(insert->text(), QString::fromUtf8("&vlož"));
    // Everything else is as it was.
    insert->setText(QString::fromUtf8("vl&ož"));
    const QStringList after = textsOf(window.get()) + textsOf(&viewer);
    ASSERT_EQ(after.size(), before.size());
    // Comparing entry by entry names the first control whose text did not return.
    for (qsizetype i = 0; i < before.size(); ++i) EXPECT_EQ(after.at(i), before.at(i));
}

TEST_F(LanguageSwitchFixture, EnglishShowsTheTranslatedTexts) {
    auto* inputs = control<QComboBox>("combo_kodovani_in");
    // Index 1 is chosen before the switch. The last check shows that rewriting the item texts
    // keeps the selection.
    inputs->setCurrentIndex(1);
    // A log line without a time stamp is translated too, "verze" becoming "version".
    window->logView()->appendUnstamped(QStringLiteral("Quorvex verze 5.3 64bit"));
    window->langToClick();

    struct Text {
        const char* control;
        QString actual;
        const char* english;
    };
    // "langTo" shows "cs" in English and its hint is Czech, since the control names the language
    // it switches to. "editovat nastavení" has no row and stays Czech.
    const Text texts[] = {
        {"langTo", control<QLabel>("langTo")->text(), "cs"},
        {"langTo hint", control("langTo")->toolTip(), "Přepnout do ČESTINY"},
        {"soubory_gb", control<QGroupBox>("soubory_gb")->title(), "  Files to work with "},
        {"GroupBox_cfg", control<QGroupBox>("GroupBox_cfg")->title(), " Options "},
        {"checknewver", control<QLabel>("checknewver")->text(), " update / donate / help "},
        {"Button3", control<QPushButton>("Button3")->text(), "Make re&placement"},
        {"chck_logovat", control<QAbstractButton>("chck_logovat")->text(), "log"},
        {"zalomeni_label1", control<QLabel>("zalomeni_label1")->text(), "line break:"},
        {"jen1", control<QAbstractButton>("jen1")->text(), "only once"},
        {"jen1 hint", control("jen1")->toolTip(), "Replaces only the first occurrence of text in the file"},
        {"BitBtn1 hint", control("BitBtn1")->toolTip(), "Copy down"},
        {"docxextra", control<QAbstractButton>("docxextra")->text(), "extra DOCX XLSX"},
        {"tab 0", window->tabs()->tabText(0), "Text changer"},
        {"tab 3", window->tabs()->tabText(3), "Preview of occurrences"},
        {"soub", control<QListWidget>("soub")->item(0)->text(), "In these files ..."},
        {"memo1", window->memo1()->toPlainText(), "... find this ..."},
        {"memo2", window->memo2()->toPlainText(), "... and replace it with this :)"},
        {"pocet", control<QLabel>("pocet")->text(), "total: 0"},
        {"combo_kodovani_in", inputs->currentText(), "read as UTF-8 no BOM"},
        {"combo_kodovani_in 0", inputs->itemText(0), "encoding - auto"},
        {"kodovani", control<QComboBox>("kodovani")->itemText(0), "preserve encoding"},
        {"kodovani 5", control<QComboBox>("kodovani")->itemText(5), "save in UTF-16 LE"},
        {"log", window->logView()->lines().value(0), "Quorvex version 5.3 64bit"},
        {"caption", window->windowTitle(), "Quorvex 5.3 64bit"},
        {"menu Vymazat", action("PopupMenu2", "vymazat_popup")->text(), "Clear"},
        {"menu LF", action("PopupMenu2", "zalomeni_LF")->text(), "Line break LF (0A 10 \\n)"},
        {"menu zoom", action("PopupMenu2", "zoom_plus_popup")->text(), "Zoom +"},
        {"backup menu", action("PopupMenu_zaloha", "backup_zpusob1_popup")->text(), "One central backup"},
        {"save menu", action("PopupMenu_ulozit", "ulozit7")->text(), "save filenames settings"},
        {"save menu edit", action("PopupMenu_ulozit", "editovat_nastaveni")->text(), "editovat nastavení"},
    };
    for (const Text& t : texts) EXPECT_EQ(t.actual, QString::fromUtf8(t.english)) << t.control;
    EXPECT_EQ(inputs->currentIndex(), 1);
}

// The list placeholder stays because a path follows it. memo1 stays because the placeholder is
// extended by "x" on the same line. memo2's placeholder, alone on its first line, is translated
// and "second line" is kept.
TEST_F(LanguageSwitchFixture, PlaceholdersChangeOnlyWhileTheyAreAlone) {
    auto* list = control<QListWidget>("soub");
    list->clear();
    list->addItem(QString::fromUtf8("v těhle souborech ..."));
    list->addItem(QStringLiteral("/home/a.txt"));
    window->memo1()->setPlainText(QStringLiteral("... najdi tohle ...x"));
    window->memo2()->setPlainText(QString::fromUtf8("... a nahraď to tímhle :)\nsecond line"));
    window->langToClick();
    EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("v těhle souborech ..."));
    EXPECT_EQ(window->memo1()->toPlainText(), QStringLiteral("... najdi tohle ...x"));
    EXPECT_EQ(window->memo2()->toPlainText(), QStringLiteral("... and replace it with this :)\nsecond line"));
}

TEST_F(LanguageSwitchFixture, OtherWindowsAreSwitchedInTheirOrderWhenTheyExist) {
    // The special-definitions window exists beside the main window; a window of someone else's
    // is left alone.
    QWidget& special = *window->specialDefinitions()->dialog();
    auto* position = special.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* upTo = special.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* insert = special.findChild<QPushButton*>(QStringLiteral("Button4"));
    ASSERT_TRUE(position && upTo && insert);
    position->setCurrentIndex(1);
    upTo->setText(QString::fromUtf8("dále nahraď vše do výskytu tohoto textu (včetně něj)"));
    // The stray dialog has no parent and is not created by the main window. Its "Odstraň" has a
    // table row, yet it must stay Czech.
    auto* stray = new QDialog;
    stray->setObjectName(QStringLiteral("NotOurs"));
    auto* strayButton = new QPushButton(QString::fromUtf8("Odstraň"), stray);

    // The main window comes first in the order, followed by the app's other windows.
    const QList<QWidget*> windows = quorvex::ui::windowsInCreationOrder(window.get());
    ASSERT_GE(windows.size(), 2);
    EXPECT_EQ(windows.at(0), window.get());
    EXPECT_TRUE(windows.contains(&special));
    EXPECT_FALSE(windows.contains(stray));

    window->langToClick();
    EXPECT_EQ(special.windowTitle(), QStringLiteral("Special definitions of text replacement"));
    EXPECT_EQ(position->itemText(0), QStringLiteral("beginning"));
    EXPECT_EQ(position->currentIndex(), 1);
    // The line edit's whole text matches a row, so it is replaced entirely.
    EXPECT_EQ(upTo->text(), QStringLiteral("then replace everything until this text (including it) appears"));
    EXPECT_EQ(insert->text(), QStringLiteral("&use"));
    EXPECT_EQ(strayButton->text(), QString::fromUtf8("Odstraň"));
    window->langToClick();
    EXPECT_EQ(position->itemText(0), QString::fromUtf8("začátek"));
    EXPECT_EQ(special.windowTitle(), QString::fromUtf8("možnosti speciální definice nahrazovaného textu"));
    // The stray dialog has no parent, so nothing else deletes it.
    delete stray;
}

// A designed Czech text that differs from its table row by one letter or blank would silently
// stay Czech; here every caption and hint of the window must change, except those without a row.
TEST_F(LanguageSwitchFixture, EveryDesignedCaptionAndHintHasItsRow) {
    // These texts are allowed to stay unchanged. They have no row (symbols, file kinds, the
    // DOC/XLS note) or read the same in both languages.
    const QSet<QString> withoutRow{
        QStringLiteral("extra DOCX XLSX"), QStringLiteral("extra DOC XLS"), QStringLiteral("..."),
        QStringLiteral("CRLF"), QString::fromUtf8("▼"), QString::fromUtf8("⇅"), QString::fromUtf8("▲"),
        QString::fromUtf8("⇄"), QString::fromUtf8(" Dříve použité texty "),
        QString::fromUtf8("K nahrazování v souborech DOC/XLS je nutné mít nainstalovaný MS Word/Excel"),
        // The same in both languages: the ask dialog's stop, view and zoom controls, the browser's
        // mask label and the counters.
        QStringLiteral("&stop"), QStringLiteral("read only"), QStringLiteral("zoom"), QStringLiteral("-"),
        QStringLiteral("+"), QStringLiteral("reset"), QStringLiteral("reset zoom"), QStringLiteral("mask:"),
        QStringLiteral("(0)"), QStringLiteral("0/0"),
    };
    struct Text {
        QWidget* control;
        bool hint;
        QString czech;
    };
    auto textOf = [](QWidget* w, bool hint) -> QString {
        if (hint) return w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        // A label that shows a pixmap counts as empty, so it is skipped like a control without
        // text.
        if (auto* l = qobject_cast<QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
        return {};
    };
    std::vector<Text> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only buttons, group boxes and labels are collected. Combo items, lists and memos are
        // covered by the tests above.
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w) && !qobject_cast<QLabel*>(w)) continue;
        // Tool buttons are excluded because the switch leaves them as they are, as the "vlep"
        // check showed.
        if (qobject_cast<QToolButton*>(w)) continue;
        // The caption and the hint of one widget are collected as two separate entries, so either
        // one can fail alone.
        for (bool hint : {false, true}) {
            const QString text = textOf(w, hint);
            bool number = false;
            // A pure integer such as "12" sets number and is skipped. Counters like "(0)" and
            // "0/0" are not integers, so they are listed in withoutRow.
            text.toInt(&number); // a count such as the browser's number of files
            if (!text.isEmpty() && !number && !withoutRow.contains(text)) texts.push_back({w, hint, text});
        }
    }
    // The lower bound stops the test from passing with an empty list if the search finds too few
    // controls.
    ASSERT_GT(texts.size(), 30u);
    window->langToClick();
    // After one switch, each collected text must differ from its Czech value. A text that differs
    // from its row by one letter or blank would remain equal and fail.
    for (const Text& t : texts)
        EXPECT_NE(textOf(t.control, t.hint), t.czech)
            << t.control->objectName().toStdString() << (t.hint ? " hint: " : ": ") << t.czech.toStdString();
}
