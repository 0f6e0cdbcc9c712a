/*
 * Builds the program's main window, TForm1, control by control with fixed object names. It wires
 * the purely local reactions: option check boxes enabling one another, the copy and swap buttons,
 * the backup and save menus, and the tab bar switching its pages. The constructor builds the file
 * group, the tab pages, the bottom strip, the menus and the option handlers, and only then creates
 * the tools, each handed the window itself. A run's progress is shown on the bar, the found-text
 * label and the taskbar together through startProgress, stepProgress and finishProgress.
 */
#include "ui/window/MainWindow.h"

#include "ui/widgets/ControlNames.h"
#include "ui/language/ActiveLanguage.h"
#include "engine/MarkerColours.h"
#include "engine/forms/TForm2.h"
#include "ui/widgets/ElidedComboBox.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/filenames/FileNamesPanel.h"
#include "ui/occurrences/OccurrencesPanel.h"
#include "ui/upload/UploadTool.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/language/LanguageSwitch.h"
#include "ui/language/LanguageTables.h"
#include "ui/window/LayoutRules.h"
#include "ui/log/LogView.h"
#include "ui/window/MemoEdit.h"
#include "ui/widgets/Palette.h"
#include "ui/window/ReplaceCommand.h"
#include "ui/window/Settings.h"
#include "ui/specialdefs/SpecialDefinitions.h"
#include "ui/history/HistoryPanel.h"
#include "ui/results/ResultsPanel.h"
#include "ui/queue/QueuePanel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace quorvex::ui {

using controls::u8;
using controls::named;

namespace {

QCheckBox* optionBox(QWidget* parent, const char* name, const char* caption, const char* hint, bool checked) {
    auto* box = named(new QCheckBox(u8(caption), parent), name);
    box->setToolTip(u8(hint));
    box->setChecked(checked);
    return box;
}

QPushButton* glyphButton(QWidget* parent, const char* name, const char* glyph, const char* hint) {
    auto* button = named(new QPushButton(u8(glyph), parent), name);
    button->setToolTip(u8(hint));
    // TabFocus lets the button take focus from the Tab key but not from a click, so pressing it
    // leaves focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Clickable labels show their text on the style's button face.
void fillWithButtonFace(QLabel* label) {
    QPalette p = label->palette();
    // The label paints the Window role behind its text only with auto fill on, so the Button
    // colour is copied into that role.
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

QLabel* warningIcon(QWidget* parent, const char* name, const char* hint) {
    auto* icon = named(new QLabel(parent), name);
    // The style's standard warning icon at 16×16 with the label sized to match. It starts hidden
    // and is shown where the warning applies.
    icon->setPixmap(icon->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    icon->setToolTip(u8(hint));
    icon->resize(16, 16);
    icon->hide();
    return icon;
}

} // namespace

// Controls come first, then the menus and option handlers that connect to them, then the tools
// that use them. An outer width of 765 gets 10-point tab fonts, since windowFigures switches at
// 764.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent), m_taskbar(platform::createTaskbarProgress()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvex ") + QLatin1String(kVersionLabel));
    setFont(interfaceFont());

    auto* central = named(new QWidget(this), "central");
    setCentralWidget(central);
    buildFileGroup(central);
    buildTabs(central);
    buildBottom(central);
    buildEditorMenu();
    buildBackupMenu();
    buildSaveMenu();
    connectOptionHandlers();
    buildTools();

    registerLanguageLabel(m_langTo);
    applyAccessibleTexts();
    // The log opens with the program's name and version and a start mark, without a stamp; the
    // interface is always Czech at this point.
    m_log->appendUnstamped(QStringLiteral("Quorvex verze ") + QLatin1String(kVersionLabel));
    m_log->appendUnstamped(QStringLiteral("****** začátek logu ******"));
    updateCounters();
    resizeOuter(765, layout::kMinOuterHeight);
}

TForm1::~TForm1() {
    // The run goes first: it may still report into the other tools. The tools go before the
    // controls they watch, so that no event of a control being taken down reaches a tool that
    // looks at controls already gone.
    delete m_occurrencesPanel;
    // Each pointer is cleared right after its delete, so any later check of it during the
    // remaining deletes sees the tool as gone.
    m_occurrencesPanel = nullptr;
    delete m_fileNamesPanel;
    m_fileNamesPanel = nullptr;
    delete m_replaceCommand;
    m_replaceCommand = nullptr;
    delete m_fileListPanel;
    m_fileListPanel = nullptr;
    delete m_resultsPanel;
    m_resultsPanel = nullptr;
    delete m_queuePanel;
    m_queuePanel = nullptr;
}

void TForm1::buildTools() {
    m_fileListPanel = new TFileListPanel(*this);
    m_resultsPanel = new TResultsPanel(*this);
    m_historyPanel = new THistoryPanel(*this);
    m_askDialog = new TForm2(this);
    // The queue's start button must exist before the start command connects the start buttons.
    m_queuePanel = new TQueuePanel(*this);
    m_replaceCommand = new TReplaceCommand(*this);
    // Hands the replace command the queue panel's live queue, which is one more reason the queue
    // panel is built first.
    m_replaceCommand->setQueue(m_queuePanel->liveQueue());
    m_fileNamesPanel = new TFileNamesPanel(*this);
    m_occurrencesPanel = new TOccurrencesPanel(*this);
    connect(this, &TForm1::occurrencesRequested, m_occurrencesPanel, &TOccurrencesPanel::showOccurrencesOf);
    m_uploadTool = new TUploadTool(*this);
    m_specialDefinitions = std::make_unique<TSpecialDefinitions>(*this);
    m_settings = new TSettings(*this);
    connect(m_resultsPanel, &TResultsPanel::workWithShown, m_fileListPanel, &TFileListPanel::replaceByResults);
    // The start buttons are looked up by object name when the signal arrives, and a name with no
    // such button is skipped.
    connect(m_fileListPanel, &TFileListPanel::startButtonsEnable, this, [this] {
        for (const char* name : {"Button3", "Button15", "Button11", "Button23", "Button27"})
            if (auto* button = findChild<QPushButton*>(QLatin1String(name))) button->setEnabled(true);
    });
}

QLabel* TForm1::languageLabel() const { return m_langTo; }

void TForm1::applyAccessibleTexts() { ui::applyAccessibleTexts({this}, englishActive()); }

void TForm1::buildFileGroup(QWidget* central) {
    m_fileGroup = named(new QGroupBox(u8(" Soubory, se kterými se bude pracovat "), central), "soubory_gb");

    m_soub = named(new QListWidget(m_fileGroup), "soub");
    m_soub->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_soub->setFont(monospaceFont(13));
    QPalette listPalette = m_soub->palette();
    listPalette.setColor(QPalette::Text, kEditorText);
    m_soub->setPalette(listPalette);
    // The list starts with one placeholder item, in its Czech text.
    m_soub->addItem(lang::fileListPlaceholder().cs);

    m_pocet = named(new QLabel(QStringLiteral("celkem: 0"), m_fileGroup), "pocet");
    // A longer count widens the counter (its size hint asks the group to lay out again).
    m_fileGroup->installEventFilter(this);

    m_checknewver = named(new THoverLabel(u8(" aktualizace / nápověda "), central), "checknewver");
    m_checknewver->setToolTip(u8("zjistí, zda existuje novější verze programu"));
    fillWithButtonFace(m_checknewver);

    // Starts with its Czech caption, the interface being Czech at this point.
    m_langTo = named(new THoverLabel(lang::languageLabelCaption().cs, central), "langTo");
    m_langTo->setToolTip(QStringLiteral("Switch to ENGLISH"));
    m_langTo->setAlignment(Qt::AlignCenter);
    fillWithButtonFace(m_langTo);
    connect(m_langTo, &THoverLabel::clicked, this, &TForm1::langToClick);
}

// The tabs are a bare QTabBar over a scroll area rather than a tab widget. Every page is a child
// of m_tabPages, and only the current one is visible. With setWidgetResizable(false) the scroll
// area leaves the pages container's size to be set by hand, and a container taller than the
// viewport scrolls vertically.
void TForm1::buildTabs(QWidget* central) {
    m_karty = named(new QWidget(central), "karty");
    m_tabBar = named(new QTabBar(m_karty), "karty_tabs");
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setFocusPolicy(Qt::TabFocus);
    for (const LocalText& caption : lang::tabCaptions()) m_tabBar->addTab(caption.cs);
    m_tabScroll = named(new QScrollArea(m_karty), "karty_scroll");
    m_tabScroll->setFrameShape(QFrame::NoFrame);
    m_tabScroll->setWidgetResizable(false);
    m_tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tabScroll->viewport()->setBackgroundRole(QPalette::Window);
    m_tabPages = named(new QWidget, "karty_pages");
    m_tabScroll->setWidget(m_tabPages);

    struct PanelShape {
        const char* panel;
        const char* group;
        const char* caption; // nullptr: the panel has no group of its own
    };
    // One entry per tab, in tab order. There are three shapes: a frame holding a named group box,
    // a bare frame, and a group box serving as the panel itself.
    static constexpr PanelShape kPanels[TabCount] = {
        {"menictextu", "menictextu_gb", " Text, který se má změnit "},
        {"kodovac", "kodovac_gb", " Fronta nahrazovacích úkonů "},
        {"menicznaku", "menicznaku_gb", " Znaky, které se mají změnit "},
        {"vyskyty", "vyskyty_gb", " Náhled výskytů "},
        {"nazvy_souboru", nullptr, nullptr},
        {"historie_gb", nullptr, " Dříve použité texty "},
        {"Panel1", nullptr, nullptr},
    };
    for (int i = 0; i < TabCount; ++i) {
        const PanelShape& shape = kPanels[i];
        QWidget* panel = nullptr;
        QWidget* group = nullptr;
        // Of the entries, only the history one has a caption but no group name.
        if (shape.group == nullptr && shape.caption != nullptr) {
            // The history tab shows its group box itself.
            panel = group = new QGroupBox(u8(shape.caption), m_tabPages);
        } else {
            auto* frame = new QFrame(m_tabPages);
            frame->setFrameShape(QFrame::StyledPanel);
            // Without a group name the frame is its own group, so m_groups holds a widget for
            // every tab.
            panel = group = frame;
            if (shape.group != nullptr) group = named(new QGroupBox(u8(shape.caption), panel), shape.group);
        }
        panel->setObjectName(QLatin1String(shape.panel));
        // Only the text tab starts visible; from then on onTabChanged shows exactly the current
        // panel.
        panel->setVisible(i == TextTab);
        m_panels[static_cast<std::size_t>(i)] = panel;
        m_groups[static_cast<std::size_t>(i)] = group;
    }
    // Only the text and character tabs get controls here.
    buildTextTab(tabGroup(TextTab));
    buildCharacterTab(tabGroup(CharacterTab));
    // Connected after the tabs are added, so the currentChanged emitted when the first tab is
    // added never reaches onTabChanged.
    connect(m_tabBar, &QTabBar::currentChanged, this, &TForm1::onTabChanged);
}

void TForm1::buildTextTab(QWidget* group) {
    m_memo1 = named(new TMemoEdit(lang::findPlaceholder(), TMemoEdit::ClearPlaceholderOn::Click, group), "memo1");
    m_memo2 = named(new TMemoEdit(lang::replacePlaceholder(), TMemoEdit::ClearPlaceholderOn::Enter, group), "memo2");
    for (TMemoEdit* memo : {m_memo1, m_memo2}) {
        memo->setProperty("tag", memo == m_memo1 ? 1 : 2);
        memo->showPlaceholder();
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint& pos) { openEditorMenu(memo, memo->mapToGlobal(pos)); });
        // Either editor's wheel zoom moves the window's single editor zoom by delta.
        connect(memo, &TMemoEdit::zoomWheel, this, [this](int delta) { setEditorZoom(editorZoom() + delta); });
        connect(memo, &QTextEdit::textChanged, this, &TForm1::updateCounters);
    }
    // The character code list is refilled on each find-text change, but only while it is shown or
    // its show option is checked.
    connect(m_memo1, &QTextEdit::textChanged, this, [this] {
        if (m_ascii->isVisible() || m_showAscii->isChecked()) fillCharCodes();
    });

    m_counters = named(new QFrame(group), "panel_pocitadla");
    // Fills the references passed in. The number n is appended to each object name, giving
    // velikost1 and radek1 for the first block.
    auto counterBlock = [this](int n, QLabel*& size, QLabel*& lines, QLabel*& word, THoverLabel*& breakLine,
                               QPushButton*& paste, QPushButton*& clear) {
        const QByteArray suffix = QByteArray::number(n);
        size = new QLabel(m_counters);
        size->setObjectName(QLatin1String("velikost") + QLatin1String(suffix));
        lines = new QLabel(m_counters);
        lines->setObjectName(QLatin1String("radek") + QLatin1String(suffix));
        word = new QLabel(u8("zalomení:"), m_counters);
        word->setObjectName(QLatin1String("zalomeni_label") + QLatin1String(suffix));
        breakLine = new THoverLabel(QStringLiteral("CRLF"), m_counters);
        breakLine->setObjectName(QLatin1String("memo") + QLatin1String(suffix) + QLatin1String("_breakline"));
        paste = new QPushButton(QStringLiteral("vlep"), m_counters);
        paste->setObjectName(QLatin1String("vlep") + QLatin1String(suffix));
        paste->setToolTip(u8("vlepí obsah schránky"));
        clear = new QPushButton(u8("vymaž"), m_counters);
        clear->setObjectName(QLatin1String("vymaz") + QLatin1String(suffix));
    };
    counterBlock(1, m_velikost1, m_radek1, m_breakWord1, m_breakline1, m_vlep1, m_vymaz1);
    m_panelSd = named(new QFrame(m_counters), "panel_sd");
    m_panelSd->setAutoFillBackground(true);
    m_btnSd = named(new QPushButton(u8("speciální výběr"), m_panelSd), "btn_sd");
    m_btnSd->setToolTip(u8("Umožní definovat nahrazovaný text jinými způsoby"));
    counterBlock(2, m_velikost2, m_radek2, m_breakWord2, m_breakline2, m_vlep2, m_vymaz2);
    m_memo2Warning = warningIcon(m_counters, "memo2_img_warning", "");

    connect(m_vlep1, &QPushButton::clicked, this, [this] { pasteInto(m_memo1); });
    connect(m_vlep2, &QPushButton::clicked, this, [this] { pasteInto(m_memo2); });
    // Clearing the find editor also resets its character format, so text typed next starts in the
    // normal format; the replace editor is only cleared.
    connect(m_vymaz1, &QPushButton::clicked, this, [this] {
        m_memo1->clear();
        m_memo1->setCurrentCharFormat(TMemoEdit::normalFormat());
    });
    connect(m_vymaz2, &QPushButton::clicked, m_memo2, &QTextEdit::clear);
    // Each line-end label opens its editor's menu just below itself.
    connect(m_breakline1, &THoverLabel::clicked, this,
            [this] { openEditorMenu(m_memo1, m_breakline1->mapToGlobal(QPoint(0, m_breakline1->height()))); });
    connect(m_breakline2, &THoverLabel::clicked, this,
            [this] { openEditorMenu(m_memo2, m_breakline2->mapToGlobal(QPoint(0, m_breakline2->height()))); });

    m_ascii = named(new QListWidget(group), "ascii");
    m_ascii->setFont(monospaceFont(11));
    m_ascii->hide();

    // The copy and swap buttons lie on the counters panel, below the special-definition panel.
    m_bitBtn1 = glyphButton(m_counters, "BitBtn1", "▼", "zkopíruje dolu");
    m_prohod = glyphButton(m_counters, "prohod", "⇅", "prohodí obsah");
    m_bitBtn2 = glyphButton(m_counters, "BitBtn2", "▲", "zkopíruje nahoru");
    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm1::copyDown);
    connect(m_prohod, &QPushButton::clicked, this, &TForm1::swapEditors);
    connect(m_bitBtn2, &QPushButton::clicked, this, &TForm1::copyUp);

    m_dofronty = named(new QPushButton(u8("přidej do fronty"), group), "dofronty");
    m_dofronty->setToolTip(u8("Zkopíruje co změnit a na co změnit do fronty (vedlejší karta)"));

    m_lineEnds = named(new QGroupBox(u8(" Konce řádků "), group), "GroupBox_konce");
    m_to1line = named(new QCheckBox(m_lineEnds), "to1line");
    m_to1line->setToolTip(u8("změní znaky pro ukončení řádky"));
    m_typ = named(new QComboBox(m_lineEnds), "typ");
    m_typ->addItems({QStringLiteral("CRLF --> CR"), QStringLiteral("CRLF --> LF"), QStringLiteral("CR --> CRLF"),
                     QStringLiteral("LF --> CRLF")});
    m_typ->setEnabled(false);
    m_button16 = glyphButton(m_lineEnds, "Button16", "⇄", "prohodí obsah");
    connect(m_button16, &QPushButton::clicked, this, [this] {
        // Each conversion has its reverse two entries further on.
        const int index = m_typ->currentIndex();
        // Example: index 0 (CRLF --> CR) becomes 2 (CR --> CRLF), and 3 becomes (3+2) % 4 = 1.
        // With no current item (-1) nothing changes.
        if (index >= 0) m_typ->setCurrentIndex((index + 2) % 4);
    });

    buildOptionGroup(group);

    m_button3 = named(new QPushButton(u8("&Proveď nahrazení"), group), "Button3");
    QFont bold = m_button3->font();
    bold.setBold(true);
    m_button3->setFont(bold);

    m_memobuf = named(new QTextEdit(group), "memobuf");
    QPalette bufferPalette = m_memobuf->palette();
    bufferPalette.setColor(QPalette::Base, kBufferBackground);
    bufferPalette.setColor(QPalette::Text, kEditorText);
    m_memobuf->setPalette(bufferPalette);
    m_memobuf->hide();

    // The character code list lies over the right part of the find editor.
    m_ascii->raise();
}

// This page uses fixed geometry. Only the scroll box moves its contents, and it scrolls
// horizontally once the rows need more than its 560 pixels.
void TForm1::buildCharacterTab(QWidget* group) {
    // The two character rows can be longer than the tab: they scroll together.
    auto* scroll = named(new QScrollArea(group), "menicznaku_scroll");
    scroll->setGeometry(8, 20, 560, 74);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(2, 2, 2, 2);
    m_charsFrom = named(new QLineEdit(u8("AÁBCČDĎEÉĚFGHChIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ"), rows), "menicznaku_edit1");
    m_charsTo = named(new QLineEdit(u8("aábcčdďeéěfghchiíjklmnňoópqrřsštťuúůvwxyýzž"), rows), "menicznaku_edit2");
    for (QLineEdit* line : {m_charsFrom, m_charsTo}) {
        line->setFont(monospaceFont(13));
        rowsLayout->addWidget(line);
        // Either row changing recolours the note, since the two lengths are compared.
        connect(line, &QLineEdit::textChanged, this, &TForm1::recolourCharacterNote);
    }
    scroll->setWidget(rows);

    m_charsNote = named(new QLabel(u8("Počty znaků se musí shodovat."), group), "menicznaku_poznamka");
    m_charsNote->setGeometry(12, 100, 300, 18);
    m_bitBtn3 = glyphButton(group, "BitBtn3", "⇅", "prohodí obsah");
    m_bitBtn3->setGeometry(574, 40, 26, 26);
    // The first text is kept before it is overwritten. Each setText that changes a row fires
    // textChanged, so the note is recoloured after each one.
    connect(m_bitBtn3, &QPushButton::clicked, this, [this] {
        const QString first = m_charsFrom->text();
        m_charsFrom->setText(m_charsTo->text());
        m_charsTo->setText(first);
    });
    m_button23 = named(new QPushButton(u8("&Proveď nahrazení"), group), "Button23");
    QFont bold = m_button23->font();
    bold.setBold(true);
    m_button23->setFont(bold);
    m_button23->setGeometry(12, 128, 160, 28);
    // Gives the note its colour for the starting rows.
    recolourCharacterNote();
}

// Grey when the lengths match, red otherwise. QString sizes count UTF-16 units, so a character
// outside the basic plane counts as two.
void TForm1::recolourCharacterNote() {
    QPalette p = m_charsNote->palette();
    const bool same = m_charsFrom->text().size() == m_charsTo->text().size();
    p.setColor(QPalette::WindowText, same ? QColor(192, 192, 192) : QColor(224, 64, 64));
    m_charsNote->setPalette(p);
}

void TForm1::buildOptionGroup(QWidget* parent) {
    m_cfg = named(new QGroupBox(u8(" Nastavení "), parent), "GroupBox_cfg");
    m_jen1 = optionBox(m_cfg, "jen1", "jen jednou", "nahradí pouze první výskyt textu v souboru (pro každé kolo fronty)",
                       false);
    m_velikost = optionBox(m_cfg, "velikost", "rozlišuj A/a", "zda rozlišovat velikosti písmen", true);
    m_jenukaz = optionBox(m_cfg, "jenukaz", "jen ukaž", "jen ukáže, ale nic nepřepíše", false);
    m_zalohovat = optionBox(m_cfg, "zalohovat", "zálohuj",
                            "zálohuje vždy poslední provedenou hromadnou změnu, maximálně 1500 souborů (pro obnovu "
                            "použijte tlačítko na kartě Výsledky)",
                            true);
    // Its enabled state follows zalohovat through connectOptionHandlers. zalohovat starts checked,
    // and the button starts enabled.
    m_backupOption = named(new QPushButton(QStringLiteral("..."), m_cfg), "btn_backup_option");
    m_ptejse = optionBox(m_cfg, "ptejse", "ptej se", "ukáže část souboru a zeptá se, jestli změnit", false);
    m_zachovat = optionBox(m_cfg, "zachovat", "zachovej čas",
                           "upravené soubory si zachovají původní datum a čas poslední změny", false);
    m_docxextra = optionBox(m_cfg, "docxextra", "extra DOCX XLSX",
                            "se soubory DOCX/XLSX pracuje v jiném režimu, aby nahradil obsah dokumentu", true);
    m_docextra = optionBox(m_cfg, "docextra", "extra DOC XLS",
                           "Se soubory DOC/XLS pracuje v jiném režimu, aby nahradil obsah dokumentu. K tomu je nutný "
                           "nainstalovaný LibreOffice.",
                           true);
    m_noOfficeWarning =
        warningIcon(m_cfg, "noOfficeWarning", "K nahrazování v souborech DOC/XLS je nutné mít nainstalovaný LibreOffice");
    // Watched for the double click that eventFilter handles.
    m_noOfficeWarning->installEventFilter(this);

    m_kodovaniIn = named(new TElidedComboBox(m_cfg), "combo_kodovani_in");
    m_kodovaniIn->addItems({u8("autodetekce kódování"), u8("načíst v UTF-8 no BOM"), u8("načíst v ANSI")});
    m_kodovaniIn->setToolTip(u8("automatická detekce je mírně pomalejší a pro UTF8 bez BOM není 100%"));
    m_kodovani = named(new TElidedComboBox(m_cfg), "kodovani");
    m_kodovani->addItems({u8("kódování nechat"), u8("uložit v ANSI"), u8("uložit v UTF-8"), u8("uložit v UTF-8 no BOM"),
                          u8("uložit v UTF-7"), u8("uložit v UTF-16 LE"), u8("uložit v UTF-16 BE"), QString()});
    m_kodovani->setToolTip(u8("změní kódování souborů, ve kterých se provede nahrazení"));

    m_saveSettings = named(new QPushButton(u8("ulož nastavení"), m_cfg), "savecfg");
    m_saveSettings->setToolTip(
        u8("uloží do [all-users]\\[documents]\\qx.cfg (pravím kliknutím myši můžete nastavit co ukládat)"));
    // A right click opens the save menu, connected in buildSaveMenu.
    m_saveSettings->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TForm1::buildBottom(QWidget* central) {
    m_progress = named(new QProgressBar(central), "ProgressBar1");
    m_progress->setTextVisible(false);
    // Hidden until startProgress.
    m_progress->hide();
    m_nalez = named(new QLabel(central), "nalez");
    m_nalez->setAlignment(Qt::AlignCenter);
    m_nalez->hide();
    m_logovat = named(new QCheckBox(QStringLiteral("logovat"), central), "chck_logovat");
    m_logovat->setChecked(true);
    m_log = new TLogView(central);
    // Turning logging off also hides the log, and the layout is redone, so a hidden log's height
    // goes to the tab control.
    connect(m_logovat, &QCheckBox::toggled, this, &TForm1::onLoggingToggled);
}

void TForm1::buildBackupMenu() {
    m_backupMenu = named(new QMenu(this), "PopupMenu_zaloha");
    // The action group makes the two backup kinds exclusive, with the common backup checked first.
    // The versions item below the separator toggles on its own.
    auto* kinds = new QActionGroup(m_backupMenu);
    QAction* common = m_backupMenu->addAction(u8("Jedna společná záloha"));
    common->setObjectName(QStringLiteral("backup_zpusob1_popup"));
    QAction* beside = m_backupMenu->addAction(u8("Kopie vedle původního souboru"));
    beside->setObjectName(QStringLiteral("backup_zpusob2_popup"));
    for (QAction* kind : {common, beside}) {
        kind->setCheckable(true);
        kinds->addAction(kind);
    }
    common->setChecked(true);
    m_backupMenu->addSeparator();
    QAction* versions = m_backupMenu->addAction(u8("Uchovávat verze (.bak1, .bak2...)"));
    versions->setObjectName(QStringLiteral("backup_verzovat_popup"));
    versions->setCheckable(true);
    connect(m_backupOption, &QPushButton::clicked, this,
            [this] { m_backupMenu->popup(m_backupOption->mapToGlobal(QPoint(0, m_backupOption->height()))); });
}

void TForm1::buildSaveMenu() {
    m_saveMenu = named(new QMenu(this), "PopupMenu_ulozit");
    // Item n switches group n of the saved keys; the names group item 7 before item 6.
    static constexpr std::pair<int, const char*> kGroups[] = {
        {1, "uložit nastavení"},         {2, "uložit texty polí"},      {3, "uložit velikost okna"},
        {4, "uložit pozici okna"},       {5, "uložit nastavení výskytů"}, {7, "uložit nastavení názvů"},
        {6, "uložit zoom"},
    };
    // Each item is named ulozit plus its group number, so the group 7 item is ulozit7 although it
    // comes sixth. All items start checked.
    for (const auto& [n, caption] : kGroups) {
        QAction* item = m_saveMenu->addAction(u8(caption));
        item->setObjectName(QStringLiteral("ulozit%1").arg(n));
        item->setCheckable(true);
        item->setChecked(true);
    }
    m_saveMenu->addSeparator();
    QAction* edit = m_saveMenu->addAction(u8("editovat nastavení"));
    edit->setObjectName(QStringLiteral("editovat_nastaveni"));
    QAction* restore = m_saveMenu->addAction(u8("obnovit nastavení"));
    restore->setObjectName(QStringLiteral("obnovit_nastaveni"));
    // m_settings does not exist yet, as buildTools creates it later. The lambdas read it only when
    // triggered.
    connect(edit, &QAction::triggered, this, [this] { m_settings->edit(); });
    connect(restore, &QAction::triggered, this, [this] { m_settings->restore(); });
    connect(m_saveSettings, &QPushButton::clicked, this, [this] { m_settings->save(); });
    connect(m_saveSettings, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_saveMenu->popup(m_saveSettings->mapToGlobal(pos)); });
}

void TForm1::connectOptionHandlers() {
    // Show-only mode paints its own check box red, disables backup, keeping time and asking, and
    // hides the replace editor. Turning it off copies the group's palette back, which undoes the
    // red.
    connect(m_jenukaz, &QCheckBox::toggled, this, [this](bool on) {
        QPalette p = m_cfg->palette();
        if (on) {
            p.setColor(QPalette::WindowText, Qt::red);
            p.setColor(QPalette::ButtonText, Qt::red);
        }
        m_jenukaz->setPalette(p);
        for (QWidget* w : std::initializer_list<QWidget*>{m_zalohovat, m_zachovat, m_ptejse}) w->setEnabled(!on);
        m_memo2->setVisible(!on);
    });
    // Asking per change disables the first-occurrence-only option.
    connect(m_ptejse, &QCheckBox::toggled, this, [this](bool on) { m_jen1->setEnabled(!on); });
    connect(m_zalohovat, &QCheckBox::toggled, m_backupOption, &QWidget::setEnabled);
    connect(m_to1line, &QCheckBox::toggled, this, &TForm1::onTo1LineToggled);
}

// Line-end conversion takes over the text tab. Editors, counters and copy buttons are hidden and
// the text options disabled, while the conversion type list is enabled.
void TForm1::onTo1LineToggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_memo1, m_memo2, m_counters, m_bitBtn1, m_prohod, m_bitBtn2})
        w->setVisible(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{m_jen1, m_velikost, m_jenukaz, m_docxextra, m_ptejse, m_dofronty})
        w->setEnabled(!on);
    m_typ->setEnabled(on);
}

void TForm1::onLoggingToggled(bool on) {
    m_log->setLoggingEnabled(on);
    m_log->setVisible(on);
    layoutWindow();
    update();
}

// Kinds 1 to 9 colour the special-definition panel with their marker colour. Any other kind, 0
// included, clears the colour.
void TForm1::showSpecialKind(int kind) {
    setSpecialColour(kind >= 1 && kind <= 9 ? std::optional<Rgb>(engine::markerColour(kind)) : std::nullopt);
}

// With no colour, the counters panel's palette is copied unchanged, and the special panel looks
// like its parent again.
void TForm1::setSpecialColour(std::optional<Rgb> colour) {
    m_specialColour = colour;
    QPalette p = m_counters->palette();
    if (colour) p.setColor(QPalette::Window, QColor(colour->r, colour->g, colour->b));
    m_panelSd->setPalette(p);
}

// Unchecks and locks the DOC/XLS option and shows the warning. A double click handled in
// eventFilter unlocks the option but leaves it unchecked.
void TForm1::showOfficeWarning() {
    m_docextra->setChecked(false);
    m_docextra->setEnabled(false);
    m_noOfficeWarning->show();
}

// File group events always pass on. A layout request re-places the counter only once
// m_layoutStarted is set.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fileGroup) {
        if (event->type() == QEvent::LayoutRequest && m_layoutStarted) placeCounter();
        return false;
    }
    // A double click on the warning lets the user try the office automation after all.
    if (watched == m_noOfficeWarning && event->type() == QEvent::MouseButtonDblClick) {
        m_docextra->setEnabled(true);
        // The double click is consumed here.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

int TForm1::currentTab() const { return m_tabBar->currentIndex(); }

// Selecting the current tab again emits no currentChanged, so the layout is redone here. Otherwise
// setCurrentIndex emits currentChanged synchronously while m_directTabSwitch is set, so
// onTabChanged does not emit tabSelected for a switch made in code.
void TForm1::showTab(int tab) {
    if (tab == currentTab()) {
        layoutWindow();
        return;
    }
    m_directTabSwitch = true;
    m_tabBar->setCurrentIndex(tab);
    m_directTabSwitch = false;
}

void TForm1::onTabChanged(int index) {
    for (int i = 0; i < TabCount; ++i) tabPanel(i)->setVisible(i == index);
    if (!m_directTabSwitch) Q_EMIT tabSelected(index);
    layoutWindow();
}

// After the switch, the callback refreshes the counters and the results and queue panels where
// they exist, then lays the window out again.
void TForm1::langToClick() {
    switchLanguage(m_langTo, this, [this] {
        updateCounters();
        if (m_resultsPanel) m_resultsPanel->languageSwitched();
        if (m_queuePanel) m_queuePanel->languageSwitched();
        layoutWindow();
    });
}

// On the bar, a maximum of 0 gives Qt's busy indicator. The taskbar gets values only for a
// positive maximum.
void TForm1::startProgress(int maximum, bool withFoundText) {
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_progress->show();
    // The "nalezeno v" text belongs to a run; a restore shows the bar alone rather than the last
    // run's count.
    m_nalez->setVisible(withFoundText);
    if (withFoundText) m_nalez->raise();
    m_taskbar->setState(platform::TaskbarProgress::State::Normal);
    if (maximum > 0) m_taskbar->setValue(0, maximum);
}

void TForm1::stepProgress(int position) {
    m_progress->setValue(position);
    // The same positive-maximum guard as in startProgress.
    if (m_progress->maximum() > 0) m_taskbar->setValue(position, m_progress->maximum());
}

void TForm1::finishProgress() {
    m_nalez->hide();
    m_progress->hide();
    m_taskbar->setState(platform::TaskbarProgress::State::None);
}

// A null argument brings back a fresh default taskbar, so this call never leaves m_taskbar empty.
void TForm1::setTaskbarProgress(std::unique_ptr<platform::TaskbarProgress> taskbar) {
    m_taskbar = taskbar ? std::move(taskbar) : platform::createTaskbarProgress();
}

} // namespace quorvex::ui
