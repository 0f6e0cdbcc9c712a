#include "WindowFixture.h"

#include "ui/filelist/FileListPanel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// What a screen reader is told about a control (the same interface AT-SPI reads).
QString spoken(QWidget* w, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(what) : QString();
}

struct Expected {
    const char* control;
    const char* cs;
    const char* en;
};

// The editors, lists, grids and icon-only buttons, with the name each language gives them.
// (A drop-down is named after its current text on Linux; screen readers label it by relation.)
constexpr Expected kNamed[] = {
    {"memo1", "Hledaný text", "Text to find"},
    {"memo2", "Nový text", "Replacement text"},
    {"log", "Protokol", "Log"},
    {"soub", "Seznam souborů", "File list"},
    {"sg_vysledky", "Výsledky", "Results"},
    {"adresare", "Složky", "Folders"},
    {"soubory", "Soubory ve složce", "Files in the folder"},
    {"SpeedButton1", "Zavřít výběr souborů", "Close the file browser"},
    {"BitBtn1", "Zkopírovat dolů", "Copy down"},
    {"prohod", "Prohodit texty", "Swap texts"},
    {"BitBtn2", "Zkopírovat nahoru", "Copy up"},
    {"Button16", "Obrátit převod konců řádků", "Reverse the line-end conversion"},
    {"BitBtn3", "Prohodit řádky znaků", "Swap the character rows"},
};

class Accessibility : public quorvex::test::WindowFixture {};

} // namespace

TEST_F(Accessibility, EditorsListsAndIconButtonsAreNamedInTheActiveLanguage) {
    for (const bool english : {false, true}) {
        QStringList names;
        QStringList descriptions;
        for (const Expected& e : kNamed) {
            QWidget* w = control(e.control);
            ASSERT_NE(w, nullptr);
            const QString name = spoken(w, QAccessible::Name);
            EXPECT_EQ(name, QString::fromUtf8(english ? e.en : e.cs)) << e.control;
            const QString description = spoken(w, QAccessible::Description);
            EXPECT_FALSE(description.isEmpty()) << e.control;
            names << name;
            descriptions << description;
        }
        names.removeDuplicates();
        EXPECT_EQ(names.size(), std::size(kNamed)) << "every control has a name of its own";
        window->langToClick();
        // The descriptions follow the language too.
        for (std::size_t i = 0; i < std::size(kNamed); ++i)
            EXPECT_NE(spoken(control(kNamed[i].control), QAccessible::Description), descriptions.at(qsizetype(i)))
                << kNamed[i].control;
    }
}

// The two editors share one group caption; their names must still tell them apart, also after
// the editors were swapped or emptied.
TEST_F(Accessibility, TheTwoEditorsOfTheTextTabAreToldApart) {
    QWidget* find = window->memo1();
    QWidget* replace = window->memo2();
    EXPECT_NE(spoken(find, QAccessible::Name), spoken(replace, QAccessible::Name));
    window->swapEditors();
    EXPECT_EQ(spoken(find, QAccessible::Name), QString::fromUtf8("Hledaný text"));
    EXPECT_EQ(spoken(replace, QAccessible::Name), QString::fromUtf8("Nový text"));
}
