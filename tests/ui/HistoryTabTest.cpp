#include "WindowFixture.h"

#include "core/Base64Text.h"
#include "engine/MarkerColours.h"
#include "settings/ConfigFile.h"
#include "ui/history/HistoryModel.h"
#include "ui/history/HistoryPanel.h"
#include "ui/log/LogView.h"
#include "ui/window/MemoEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvex;
using quorvex::ui::THistoryModel;
using quorvex::ui::TForm1;

namespace {

// A find text whose "$" carries the colour of special-definition kind 1.
StyledText markedFind() {
    StyledText t = StyledText::plain("mark");
    t.append(u"$", engine::markerColour(1));
    t.append(u"ed");
    return t;
}

QString entry(const StyledText& find, const StyledText& replace) {
    return "conahradit_old=" + richedit2base64(find) + "," + richedit2base64(replace);
}

// qx.cfg as it may stand after some runs and a hand edit: four pair entries between other lines,
// one of them without "," and one that is no Base64.
struct HistoryFile {
    QString e1 = entry(StyledText::plain("abc"), StyledText::plain("  one  "));
    QString e2 = "conahradit_old=" + richedit2base64(StyledText::plain("solo abc"));
    QString e3 = "conahradit_old=@@@,@@@";
    QString e4 = entry(markedFind(), StyledText::plain("  four\n"));
    QStringList lines() const {
        return {settings::configHeader(), e1, "jenukaz=TRUE", e2, "vyskyt_old=eA==", e3, "Conahradit_old=X,Y", e4,
                "update_check=FALSE"};
    }
};

class HistoryTab : public quorvex::test::DataWindowFixture {
protected:
    void SetUp() override {
        DataWindowFixture::SetUp();
        writeFile(file.lines());
        panel = window->historyPanel();
        ASSERT_NE(panel, nullptr);
    }

    static void writeFile(const QStringList& lines) {
        ASSERT_TRUE(settings::writeConfigText(settings::configPath(), lines.join("\r\n")));
    }
    static QByteArray fileBytes() { return test::TempDir::read(settings::configPath()); }

    // The user selects the History tab.
    void openTab() { window->tabs()->setCurrentIndex(TForm1::HistoryTab); }

    QString cell(int row, int column) const { return panel->model()->index(row, column).data().toString(); }
    int logged(const QString& text) const {
        int n = 0;
        for (const QString& line : window->logView()->lines()) n += line.endsWith(text) ? 1 : 0;
        return n;
    }
    static QColor colourAt(QTextEdit* view, int position) {
        QTextCursor c(view->document());
        c.setPosition(position + 1); // the format of the character before the cursor
        return c.charFormat().foreground().color();
    }

    HistoryFile file;
    ui::THistoryPanel* panel = nullptr;
};

} // namespace

TEST_F(HistoryTab, ShowFillsTheGridInFileOrderAndSelectsTheNewest) {
    openTab();
    EXPECT_EQ(logged(QString::fromUtf8("načítám předchozí použité texty...")), 1);
    QTableView* grid = control<QTableView>("historie_sg");
    ASSERT_EQ(grid->model()->rowCount(), 4);
    const QStringList shown{cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1), cell(2, 0), cell(2, 1), cell(3, 0), cell(3, 1)};
    EXPECT_EQ(shown, (QStringList{"abc", "one", "", "solo abc", "", "", "mark$ed", "four"}));
    // The hidden grid keeps the stored fields as they are.
    QTableView* fields = control<QTableView>("historie_sg2");
    EXPECT_TRUE(fields->isHidden());
    EXPECT_EQ(fields->model()->index(2, THistoryModel::FindField).data().toString(), "@@@");
    EXPECT_EQ(fields->model()->index(1, THistoryModel::ReplaceField).data().toString(), file.e2.mid(15));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Co změnit"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Na co změnit");

    // The undecodable entry is said once, by its number.
    EXPECT_EQ(logged(QString::fromUtf8("historie: záznam 3 nelze přečíst")), 1);

    // The newest is selected and shown with its colours.
    EXPECT_EQ(panel->selectedRow(), 3);
    auto* findView = control<QTextEdit>("historie_memo1");
    EXPECT_TRUE(findView->isReadOnly());
    EXPECT_EQ(findView->toPlainText(), "mark$ed");
    const Rgb marker = engine::markerColour(1);
    EXPECT_EQ(colourAt(findView, 4), QColor(marker.r, marker.g, marker.b));
    EXPECT_EQ(control<QTextEdit>("historie_memo2")->toPlainText(), "  four\n");

    // Selecting the undecodable row shows two empty views.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(2, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(findView->toPlainText().isEmpty());
    EXPECT_TRUE(control<QTextEdit>("historie_memo2")->toPlainText().isEmpty());

    // Titles and screen-reader names follow the language.
    window->langToClick();
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "What to change");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Change to");
    EXPECT_EQ(control("history_search_btn")->accessibleName(), "Find in the history");
}

// A run adds a pair while the tab is away: coming back shows the newest; otherwise the tab comes
// back where the user left it.
TEST_F(HistoryTab, ReturningToTheTabKeepsThePlaceUnlessTheHistoryChanged) {
    openTab();
    panel->selectEntry(1);
    window->tabs()->setCurrentIndex(TForm1::TextTab);
    openTab();
    EXPECT_EQ(panel->selectedRow(), 1);

    window->tabs()->setCurrentIndex(TForm1::TextTab);
    writeFile(file.lines() << entry(StyledText::plain("new"), StyledText::plain("pair")));
    openTab();
    EXPECT_EQ(panel->selectedRow(), 4);
    EXPECT_EQ(cell(4, 0), "new");
}

TEST_F(HistoryTab, UseTakesThePairWithItsMarkerIntoTheTextTab) {
    struct Trigger {
        const char* name;
        std::function<void(QTableView*, QPushButton*)> fire;
    };
    const Trigger triggers[] = {
        {"Použít", [](QTableView*, QPushButton* use) { use->click(); }},
        {"double click", [](QTableView* grid, QPushButton*) { Q_EMIT grid->doubleClicked(grid->currentIndex()); }},
    };
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        window->memo1()->setStyledText(StyledText::plain("old"));
        window->showSpecialKind(0);
        openTab();
        QTableView* grid = control<QTableView>("historie_sg");
        panel->selectEntry(0);
        grid->selectionModel()->setCurrentIndex(grid->model()->index(3, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        t.fire(grid, control<QPushButton>("Button14"));
        EXPECT_EQ(window->currentTab(), TForm1::TextTab);
        const StyledText find = window->memo1()->styledText();
        EXPECT_EQ(find.text, "mark$ed");
        EXPECT_EQ(find.colourAt(4), engine::markerColour(1));
        EXPECT_EQ(engine::readSpecialDefinition(find).kind, 1);
        EXPECT_EQ(window->specialColour(), engine::markerColour(1)) << "the indicator re-read the find text";
        EXPECT_EQ(window->memo2()->toPlainText(), "  four\n");
    }
}

TEST_F(HistoryTab, DeleteDropsExactlyTheSelectedEntryAndKeepsThePlace) {
    openTab();
    panel->selectEntry(2);
    control<QPushButton>("Button22")->click();
    const QStringList expected{settings::configHeader(), "jenukaz=TRUE", "vyskyt_old=eA==", "Conahradit_old=X,Y",
                               "update_check=FALSE", file.e1, file.e2, file.e4};
    EXPECT_EQ(QString::fromLatin1(fileBytes()), expected.join("\r\n") + "\r\n");
    EXPECT_EQ(logged(QString::fromUtf8("Smazán záznam z historie")), 1);
    EXPECT_EQ(logged(QString::fromUtf8("načítám předchozí použité texty...")), 2) << "shown again";
    ASSERT_EQ(panel->model()->rowCount(), 3);
    EXPECT_EQ(panel->selectedRow(), 2);
    EXPECT_EQ(cell(2, 0), "mark$ed");

    // The last row goes: the selection stays on the new last row.
    control<QPushButton>("Button22")->click();
    EXPECT_EQ(panel->model()->rowCount(), 2);
    EXPECT_EQ(panel->selectedRow(), 1);
}

// The file changed behind the grid (another running copy, a hand edit): the row the user sees is
// no longer the entry at its place, so nothing goes.
TEST_F(HistoryTab, DeleteRefusesWhenTheFileChangedMeanwhile) {
    window->langToClick(); // the error line is Czech in both languages
    const QString other = entry(StyledText::plain("other"), StyledText::plain("x"));
    struct Case {
        const char* name;
        QStringList lines;
    };
    QStringList replaced = file.lines();
    replaced.replace(replaced.indexOf(file.e3), other);
    QStringList earlierGone = file.lines();
    earlierGone.removeOne(file.e1);
    const Case cases[] = {{"the entry was replaced", replaced}, {"an earlier entry was deleted", earlierGone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file.lines());
        window->tabs()->setCurrentIndex(TForm1::TextTab);
        openTab();
        panel->selectEntry(2);
        writeFile(c.lines);
        const QByteArray before = fileBytes();
        const int errors = logged(QString::fromUtf8("Chyba při mazání položky historie"));
        control<QPushButton>("Button22")->click();
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(logged(QString::fromUtf8("Chyba při mazání položky historie")), errors + 1);
        EXPECT_EQ(logged("History entry deleted"), 0);
        // The grid now shows the file as it is.
        EXPECT_EQ(panel->model()->rowCount(), settings::pairEntries(c.lines).size());
    }
}

TEST_F(HistoryTab, SearchGoesForwardWithoutWrapping) {
    openTab();
    panel->selectEntry(0);
    auto* field = control<QLineEdit>("history_search_text");
    field->setText("ABC");
    // Enter in the field searches; the current row's own find cell ("abc") is behind the start.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(panel->selectedRow(), 1);
    EXPECT_EQ(control<QTextEdit>("historie_memo2")->toPlainText(), "solo abc");
    EXPECT_EQ(logged("hledaný text nebyl nalezen v historii"), 0);

    // Nothing further down: the selection stays, the row 0 match above is not found again.
    qobject_cast<QAbstractButton*>(control("history_search_btn"))->click();
    EXPECT_EQ(panel->selectedRow(), 1);
    EXPECT_EQ(logged(QString::fromUtf8("hledaný text nebyl nalezen v historii")), 1);

    // Ctrl+F in the grid goes to the search field.
    window->show();
    QApplication::setActiveWindow(window.get());
    QTableView* grid = control<QTableView>("historie_sg");
    grid->setFocus();
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, "f");
    QApplication::sendEvent(grid, &ctrlF);
    EXPECT_TRUE(field->hasFocus());
}
