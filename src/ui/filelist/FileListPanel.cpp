// The working file list: building its controls, its state and the operations that change it.
// Adding lives in FileListAdding.cpp, the context menu in FileListMenu.cpp, mouse, keys and
// drops in FileListInput.cpp.
#include "ui/filelist/FileListPanel.h"

#include "encoding/EncodingDetection.h"
#include "filelist/FolderWalk.h"
#include "filelist/ListSearch.h"
#include "filelist/ListTexts.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/widgets/ControlNames.h"
#include "ui/filelist/FileListDelegate.h"
#include "ui/filelist/FileListPictures.h"
#include "ui/filelist/FolderBrowser.h"
#include "ui/language/LanguageTables.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/widgets/Palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

// Rounds points to the nearest whole pixel at 4/3 pixels per point: adding 1 before dividing by 3
// lifts a remainder of 2 and drops a remainder of 1. Example: 8 points gives 33/3 = 11 and 10
// points gives 41/3 = 13.
int pixelsOfPoints(int points) { return (points * 4 + 1) / 3; }

} // namespace

// The group and the list come from the window; only the counter label is looked up by name, and it
// may be null, which updateCounter and placeControls both tolerate. placeControls runs last
// because it measures the buttons that buildControls creates.
TFileListPanel::TFileListPanel(TForm1& window) : QObject(&window), m_window(window) {
    m_group = window.fileGroup();
    m_list = window.fileList();
    m_counter = m_group->findChild<QLabel*>(QStringLiteral("pocet"));
    buildControls();
    buildMenu();
    updateCounter();
    updateLoadButton();
    placeControls();
}

TFileListPanel::~TFileListPanel() = default;

void TFileListPanel::buildControls() {
    // The delegate gets lambdas, not values, so at paint time it reads the panel's current state:
    // two columns only while the encoding display is on and the list holds real entries.
    m_delegate = new TFileListDelegate(m_list);
    m_delegate->setLineHeight(m_lineHeight);
    m_delegate->setTwoColumns([this] { return m_display && !holdsOnlyPlaceholder(); });
    m_delegate->setPlaceholderOnly([this] { return holdsOnlyPlaceholder(); });
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);

    // The frame lies over the empty list and shares the list's background colour, so the picture
    // looks like part of the list.
    m_picture = named(new QFrame(m_group), "Panel6");
    m_picture->setAutoFillBackground(true);
    QPalette picturePalette = m_picture->palette();
    picturePalette.setColor(QPalette::Window, kEditorBackground);
    m_picture->setPalette(picturePalette);
    m_picture->setCursor(Qt::PointingHandCursor);
    const LocalText& pictureNames = lang::listPictureNames();
    const bool english = englishActive();
    // Both language versions are built now and only the active language's label is visible. Each
    // label and the frame route their events through this panel's eventFilter.
    for (const bool inEnglish : {false, true}) {
        auto* image = new QLabel(m_picture);
        image->setObjectName(pictureNames.pick(inEnglish));
        image->setPixmap(emptyListPicture(inEnglish));
        image->setGeometry(0, 0, kPictureSize.width(), kPictureSize.height());
        image->setVisible(inEnglish == english);
        image->installEventFilter(this);
    }
    m_picture->resize(kPictureSize);
    m_picture->installEventFilter(this);

    // The busy indicator uses the picture's palette and stays hidden until setBusy(true) shows it.
    m_loader = named(new QLabel(m_group), "Panel_loader");
    m_loader->setAutoFillBackground(true);
    m_loader->setPalette(picturePalette);
    m_loader->setAlignment(Qt::AlignCenter);
    m_loader->setFrameShape(QFrame::Box);
    m_loader->resize(kLoaderSize);
    m_loader->hide();

    // A tooltip is set only when a hint is given, so the remove buttons get none.
    auto makeButton = [this](const char* caption, const char* hint, const char* name) {
        auto* button = named(new QPushButton(u8(caption), m_group), name);
        if (hint != nullptr) button->setToolTip(u8(hint));
        return button;
    };
    m_addButton = makeButton("Přidej soubory", "umožní vybrat soubory z počítače", "vyberSoubory_btn");
    m_removeButton = makeButton("vyjmi", nullptr, "Button5");
    m_removeAllButton = makeButton("vyjmi vše", nullptr, "Button6");
    m_moreButton = makeButton("...", "další možnosti", "otaznik");
    m_saveButton = makeButton("ulož", "uloží seznam souborů", "Button12");
    m_loadButton = makeButton("nahraj", "nahraje uložený seznam souborů", "Button13");
    m_displayBox = named(new QCheckBox(u8("zobraz kódování"), m_group), "zobraz_encoding");
    m_displayBox->setToolTip(
        u8("průběžně u každého vybraného souboru zjistí kódování a zobrazí ho před cestou k souboru."));

    m_browser = new TFolderBrowser(m_group);
    m_browser->hide();

    connect(m_addButton, &QPushButton::clicked, this, &TFileListPanel::openBrowser);
    connect(m_removeButton, &QPushButton::clicked, this, &TFileListPanel::removeMarked);
    connect(m_removeAllButton, &QPushButton::clicked, this, &TFileListPanel::removeAll);
    // Clearing m_menuTarget makes the menu open for no particular entry; it pops up under the
    // button's bottom-left corner.
    connect(m_moreButton, &QPushButton::clicked, this, [this] {
        m_menuTarget.clear();
        m_menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
    });
    connect(m_saveButton, &QPushButton::clicked, this, &TFileListPanel::saveToSavedList);
    connect(m_loadButton, &QPushButton::clicked, this, &TFileListPanel::loadSavedList);
    connect(m_displayBox, &QCheckBox::toggled, this, &TFileListPanel::setEncodingDisplay);
    connect(m_browser, &TFolderBrowser::addMarkedRequested, this, &TFileListPanel::addMarkedFromBrowser);
    connect(m_browser, &TFolderBrowser::addShownRequested, this, &TFileListPanel::addShownFromBrowser);
    connect(m_browser, &TFolderBrowser::addRecursiveRequested, this, &TFileListPanel::addRecursively);
    connect(m_browser, &TFolderBrowser::closeRequested, this, &TFileListPanel::closeBrowser);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TFileListPanel::onEntryDoubleClicked);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TFileListPanel::refreshMenuStates);

    // The list, its viewport, the group and the whole window all pass their events through
    // eventFilter; accepting drops on the window lets a drop anywhere on it reach the panel.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_group->installEventFilter(this);
    m_window.setAcceptDrops(true);
    m_window.installEventFilter(this);
}

// ---- placement ---------------------------------------------------------------------------------

void TFileListPanel::placeControls() {
    // The row sits 4 px under the list. The buttons start past the counter, which gets at least 64
    // px, plus 6 px: with a counter hint of 50 px the first button starts at list.left() + 70.
    const QRect list = m_list->geometry();
    const int top = list.bottom() + 4;
    constexpr int kHeight = 22;
    int x = list.left() + std::max(64, m_counter ? m_counter->sizeHint().width() : 0) + 6;
    for (QPushButton* b : {m_removeButton, m_removeAllButton, m_moreButton, m_saveButton, m_loadButton}) {
        // Narrow buttons: with the browser open the row has little room.
        const int width = b == m_moreButton ? 26 : b->fontMetrics().horizontalAdvance(b->text()) + 20;
        // Each button after the first starts 4 px after the previous one; the "..." button is a
        // fixed 26 px wide, the rest are their text's width plus 20 px.
        b->setGeometry(x, top, width, kHeight);
        x += width + 4;
    }
    // QRect::right() is left + width - 1, so +1 gives the first pixel past the list. The add
    // button is right-aligned there, at least 104 px wide, followed by an 8 px gap.
    int right = list.right() + 1;
    if (!m_addButton->isHidden()) {
        const int width = std::max(104, m_addButton->sizeHint().width());
        m_addButton->setGeometry(right - width, top, width, kHeight);
        right -= width + 8;
    }
    const int boxWidth = m_displayBox->sizeHint().width();
    // The checkbox is right-aligned in the room that is left but never starts before x + 4, so on
    // a narrow row it is pushed right instead of over the left-hand buttons.
    m_displayBox->setGeometry(std::max(x + 4, right - boxWidth), top, boxWidth, kHeight);
    placeOverlays();
}

// Both overlays are centred on the list and stay at least 2 px in from its top-left corner. Their
// height is capped at the list's height minus 4 and never drops below 1: in a 60 px list a taller
// overlay gets 56 px.
void TFileListPanel::placeOverlays() {
    const QRect list = m_list->geometry();
    for (QWidget* overlay : {static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_loader)}) {
        // In a low window the list is lower than the picture: the picture is cut at the list's
        // bottom instead of covering the buttons under it.
        const QSize full = overlay == m_picture ? kPictureSize : kLoaderSize;
        const QSize size(full.width(), std::max(1, std::min(full.height(), list.height() - 4)));
        overlay->setGeometry(list.left() + std::max(2, (list.width() - size.width()) / 2),
                             list.top() + std::max(2, (list.height() - size.height()) / 2), size.width(),
                             size.height());
        // Raising keeps the overlays above the list, which would otherwise paint over them.
        overlay->raise();
    }
}

// ---- state -------------------------------------------------------------------------------------

bool TFileListPanel::holdsOnlyPlaceholder() const {
    // Both language texts are accepted, so a placeholder written in one language still counts
    // after the language changes.
    if (m_list->count() != 1) return false;
    const QString text = m_list->item(0)->text();
    const LocalText& placeholder = lang::fileListPlaceholder();
    return text == placeholder.cs || text == placeholder.en;
}

int TFileListPanel::entryCount() const { return holdsOnlyPlaceholder() ? 0 : m_list->count(); }

// These are the raw texts: they keep any encoding prefix and include the placeholder if it is
// there.
QStringList TFileListPanel::entries() const {
    QStringList texts;
    texts.reserve(m_list->count());
    for (int i = 0; i < m_list->count(); ++i) texts.append(m_list->item(i)->text());
    return texts;
}

QStringList TFileListPanel::runPaths() const {
    if (holdsOnlyPlaceholder()) return {};
    QStringList paths;
    paths.reserve(m_list->count());
    // The prefix is stripped only while the display is on; with it off, texts are taken as plain
    // paths.
    for (int i = 0; i < m_list->count(); ++i) paths.append(encoding::StripEncodingPrefix(m_list->item(i)->text(), m_display));
    return paths;
}

// Only selected entries are collected, with prefixes removed in the same way as in runPaths.
QStringList TFileListPanel::markedPaths() const {
    QStringList paths;
    if (holdsOnlyPlaceholder()) return paths;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) paths.append(encoding::StripEncodingPrefix(m_list->item(i)->text(), m_display));
    return paths;
}

// The menu states are refreshed here because they depend on how many entries there are.
void TFileListPanel::updateCounter() {
    if (m_counter != nullptr) m_counter->setText(pickText(filelist::texts::counter(entryCount())));
    refreshMenuStates();
}

// The size is converted to pixels first. Because the list uses uniform item sizes, doItemsLayout
// is needed to measure the rows again at the new font and line height.
void TFileListPanel::setWorkingFont() {
    m_list->setFont(monospaceFont(pixelsOfPoints(m_fontSize)));
    m_delegate->setLineHeight(m_lineHeight);
    m_list->doItemsLayout();
}

// busyChanged fires only on a real change. repaint() draws the indicator at once, because the work
// that follows may not return to the event loop for a while.
void TFileListPanel::setBusy(bool on) {
    const bool changed = m_busy != on;
    m_busy = on;
    if (changed) Q_EMIT busyChanged(on);
    if (on) {
        m_loader->setText(englishActive() ? QStringLiteral("working ...") : u8("pracuji ..."));
        m_loader->show();
        m_loader->raise();
        m_loader->repaint();
    } else {
        m_loader->hide();
    }
}

void TFileListPanel::clearPlaceholder() {
    if (holdsOnlyPlaceholder()) clearList();
}

// Clearing also hides the picture and moves the list to the working font; this is the path by
// which the placeholder look is left.
void TFileListPanel::clearList() {
    m_list->clear();
    m_picture->hide();
    setWorkingFont();
    updateCounter();
}

// The encoding prefix is added only while the display is on, so new entries match the ones already
// shown.
void TFileListPanel::appendEntry(const QString& path) { m_list->addItem(encoding::WithEncodingPrefix(path, m_display)); }

// Rewrites the list's texts and marks in place (the items stay, so nothing is re-created).
void TFileListPanel::writeEntries(const QStringList& texts, const QList<bool>& marks) {
    // Signals are blocked so that rewriting marks does not fire itemSelectionChanged once per
    // item; refreshMenuStates at the end runs once in their place. Surplus items are deleted from
    // the end and missing ones appended. Example: 5 items and 3 texts delete rows 4 and 3. An
    // empty marks list leaves every item unmarked.
    const QSignalBlocker block(m_list);
    m_list->setUpdatesEnabled(false);
    while (m_list->count() > texts.size()) delete m_list->takeItem(m_list->count() - 1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i >= m_list->count()) m_list->addItem(texts.at(i));
        QListWidgetItem* item = m_list->item(static_cast<int>(i));
        item->setText(texts.at(i));
        item->setSelected(marks.value(i, false));
    }
    m_list->setUpdatesEnabled(true);
    refreshMenuStates();
}

// ---- encoding display --------------------------------------------------------------------------

void TFileListPanel::setEncodingDisplay(bool on) {
    {
        // The box is set without emitting toggled, which would call this method again.
        const QSignalBlocker block(m_displayBox);
        m_displayBox->setChecked(on);
    }
    if (on == m_display) return;
    m_display = on;
    // With an empty or placeholder-only list only the flag changes; later appends follow it
    // through appendEntry.
    if (m_list->count() == 0 || holdsOnlyPlaceholder()) return;
    // Above 50 entries the indicator is shown and events are processed after each item, so the
    // window stays responsive during the rewrite.
    const bool big = m_list->count() > kBusyDisplayThreshold;
    if (big) setBusy(true);
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setText(on ? encoding::WithEncodingPrefix(item->text(), true) : encoding::StripEncodingPrefix(item->text(), true));
        if (big) QCoreApplication::processEvents();
    }
    m_list->setUpdatesEnabled(true);
    if (big) setBusy(false);
}

// Marks are read before writeEntries, because it rewrites them along with the texts.
void TFileListPanel::refreshEncodingPrefixes() {
    if (!m_display || holdsOnlyPlaceholder()) return;
    QList<bool> marks;
    for (int i = 0; i < m_list->count(); ++i) marks.append(m_list->item(i)->isSelected());
    writeEntries(encoding::refreshEncodingPrefixes(entries()), marks);
}

// ---- removing and marking ----------------------------------------------------------------------

void TFileListPanel::removeMarked() {
    // Like the other list edits, this does nothing while the list is being filled.
    if (m_busy) return;
    clearPlaceholder();
    QStringList kept;
    int removed = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected()) ++removed;
        else kept.append(m_list->item(i)->text());
    }
    // kept holds the unselected texts in their order; writeEntries with empty marks leaves them
    // all unmarked. The count is logged even when it is 0.
    if (removed > 0) writeEntries(kept, {});
    zapis_log_locale(filelist::texts::filesRemoved(removed), true);
    updateCounter();
    // The start buttons are enabled again only once the list is empty.
    if (m_list->count() == 0) Q_EMIT startButtonsEnable();
}

void TFileListPanel::removeAll() {
    if (m_busy) return;
    clearList();
    Q_EMIT startButtonsEnable();
}

void TFileListPanel::reverseSelection() {
    if (m_busy) return;
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSelected(!m_list->item(i)->isSelected());
}

void TFileListPanel::selectAll() {
    if (!m_busy) m_list->selectAll();
}

// Every entry is set to the result of the match, so earlier marks are replaced rather than added
// to. Matching uses the full text, prefix included, and the count is logged and returned.
int TFileListPanel::markByMask(const QString& mask) {
    int count = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        const bool match = filelist::entryMatches(m_list->item(i)->text(), mask);
        m_list->item(i)->setSelected(match);
        if (match) ++count;
    }
    zapis_log_locale(filelist::texts::markedWithMask(count, mask), true);
    return count;
}

// Unlike markByMask, only matching entries are unmarked; all others keep their state.
void TFileListPanel::unmarkByMask(const QString& mask) {
    for (int i = 0; i < m_list->count(); ++i)
        if (filelist::entryMatches(m_list->item(i)->text(), mask)) m_list->item(i)->setSelected(false);
}

// ok must point to a variable; a cancelled dialog returns an empty string with *ok false.
QString TFileListPanel::askText(const QString& caption, const QString& prompt, const QString& prefill, bool* ok) {
    QInputDialog dialog(&m_window);
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(prefill);
    *ok = dialog.exec() == QDialog::Accepted;
    return *ok ? dialog.textValue() : QString();
}

void TFileListPanel::askMarkByMask() {
    if (m_busy) return;
    bool ok = false;
    const QString mask = askText(pickText(filelist::texts::markCaption()), pickText(filelist::texts::maskPrompt()),
                                 QStringLiteral("*.*"), &ok);
    if (ok) markByMask(mask);
}

void TFileListPanel::askUnmarkByMask() {
    if (m_busy) return;
    bool ok = false;
    const QString mask = askText(pickText(filelist::texts::unmarkCaption()), pickText(filelist::texts::maskPrompt()),
                                 QStringLiteral("*.*"), &ok);
    if (ok) unmarkByMask(mask);
}

// ---- sorting and searching ---------------------------------------------------------------------

void TFileListPanel::setSortMode(filelist::SortMode mode) {
    // The menu's sort action is checked to match when one exists for the mode; the list is then
    // sorted at once.
    m_sort = mode;
    if (QAction* action = sortAction(mode)) action->setChecked(true);
    applySort();
}

void TFileListPanel::applySort() {
    // order[i] is the source row of position i. Example: {2, 0, 1} gives texts 2, 0, 1 with their
    // marks. An order in which every row stays put leaves the list untouched.
    if (m_sort == filelist::SortMode::Unsorted || m_list->count() < 2 || holdsOnlyPlaceholder()) return;
    const QStringList texts = entries();
    const std::vector<int> order = filelist::sortOrder(texts, m_sort, m_display);
    QStringList sorted;
    QList<bool> marks;
    sorted.reserve(texts.size());
    bool moved = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int from = order[i];
        moved = moved || from != static_cast<int>(i);
        sorted.append(texts.at(from));
        marks.append(m_list->item(from)->isSelected());
    }
    if (moved) writeEntries(sorted, marks);
}

// The dialog opens prefilled with the last search text. A cancel, an empty answer or a text that
// normalises to nothing leaves the stored text and F3 as they were.
void TFileListPanel::find() {
    if (m_busy) return;
    bool ok = false;
    const QString answer =
        askText(pickText(filelist::texts::findCaption()), pickText(filelist::texts::findPrompt()), m_searchText, &ok);
    if (!ok || answer.isEmpty()) return;
    const QString text = filelist::normaliseSearchText(answer);
    if (text.isEmpty()) return; // nothing left to look for ("*" alone)
    m_searchText = text;
    m_findNextAction->setEnabled(true);
    m_findNextAction->setShortcut(QKeySequence(Qt::Key_F3));
    searchFor(text);
}

void TFileListPanel::findNext() {
    if (m_busy) return;
    if (m_searchText.isEmpty()) find();
    else searchFor(m_searchText);
}

// With exactly one entry marked, the search starts on the row after it and that mark is cleared;
// with none or several marked it starts at row 0. Example: with row 4 marked it starts at row 5.
bool TFileListPanel::searchFor(const QString& text) {
    int start = 0;
    const QList<QListWidgetItem*> marked = m_list->selectedItems();
    if (marked.size() == 1) {
        marked.first()->setSelected(false);
        start = m_list->row(marked.first()) + 1;
    }
    const int found = filelist::findEntry(entries(), start, text);
    if (found < 0) {
        showMsgLocale(filelist::texts::searchTextNotFound());
        return false;
    }
    QListWidgetItem* item = m_list->item(found);
    // The found row is scrolled to the top and marked; NoUpdate makes it current without changing
    // the selection again.
    m_list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    item->setSelected(true);
    m_list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    return true;
}

// ---- zoom --------------------------------------------------------------------------------------

void TFileListPanel::zoomIn() {
    // Each step changes the font by 2 points and the line by 3 px. Zooming out stops once the size
    // is under 6, so from the defaults 8/16 the steps go to 6/13 and then 4/10.
    m_fontSize += 2;
    m_lineHeight += 3;
    applyZoom();
}

void TFileListPanel::zoomOut() {
    if (m_fontSize < 6) return;
    m_fontSize -= 2;
    m_lineHeight -= 3;
    applyZoom();
}

void TFileListPanel::zoomReset() {
    m_fontSize = kDefaultFontSize;
    m_lineHeight = kDefaultLineHeight;
    applyZoom();
}

void TFileListPanel::applyZoom() {
    // The placeholder keeps its own font; only the row height follows the zoom.
    if (holdsOnlyPlaceholder()) {
        m_delegate->setLineHeight(m_lineHeight);
        m_list->doItemsLayout();
    } else {
        setWorkingFont();
    }
    refreshMenuStates();
}

// ---- browser -----------------------------------------------------------------------------------

void TFileListPanel::openBrowser() {
    // The window is laid out again before placeControls, which reads the list's new geometry.
    m_browser->show();
    m_addButton->hide();
    m_picture->hide();
    m_window.layoutWindow();
    placeControls();
}

void TFileListPanel::closeBrowser() {
    m_browser->hide();
    m_addButton->show();
    m_window.layoutWindow();
    placeControls();
}

bool TFileListPanel::browserOpen() const { return !m_browser->isHidden(); }

void TFileListPanel::setBrowserFolder(const QString& folder) { m_browser->setFolder(folder); }

QString TFileListPanel::browserFolder() const { return m_browser->folder(); }

void TFileListPanel::setMask(const QString& mask) { m_browser->setMask(mask); }

QString TFileListPanel::mask() const { return m_browser->mask(); }

// The placeholder is not a file, so double-clicking it does nothing; otherwise the plain path is
// emitted.
void TFileListPanel::onEntryDoubleClicked(QListWidgetItem* item) {
    if (item == nullptr || holdsOnlyPlaceholder()) return;
    Q_EMIT fileInformationRequested(encoding::StripEncodingPrefix(item->text(), m_display));
}

} // namespace quorvex::ui
