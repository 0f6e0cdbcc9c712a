/*
 * Builds the modal special-definitions dialog: one framed row per kind from 1 to kKinds, each with
 * a coloured mark, the kind's inputs and its insert button, plus "odstraň stávající" and OK at the
 * bottom. Any change to an input emits parametersChanged, and receivers read the current values
 * through parameters() and mustNotFollow(). choose() shows the dialog for the kind already defined
 * and blocks until it closes. It returns the kind whose insert button passed checkInsert, or 0
 * otherwise. While a kind is shown as defined, every insert button and every other kind's inputs
 * are disabled.
 */
#include "ui/specialdefs/TForm3.h"

#include "engine/MarkerColours.h"
#include "engine/Regex16.h"
#include "engine/StartChecks.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/language/LanguageSwitch.h"
#include "ui/specialdefs/NumberValidator.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

// The colour of the marks of every kind that is not the one defined now.
const QColor kIdleMark{128, 128, 128};

QLabel* caption(QWidget* parent, const char* name, const char* text) {
    return named(new QLabel(u8(text), parent), name);
}

// AdjustToContents makes the drop-down as wide as its longest entry, which matters when the
// entries are renamed by a language switch.
QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = named(new QComboBox(parent), name);
    combo->addItems(items);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// The validator limits the field to digits or nothing, so callers may get an empty text but never
// a sign or a letter.
QLineEdit* numberField(QWidget* parent, const char* name, const QString& text) {
    auto* edit = named(new QLineEdit(text, parent), name);
    edit->setValidator(new TNumberValidator(edit));
    edit->setFixedWidth(56);
    return edit;
}

// The message of a pattern PCRE2 refused ends with the offset of the error in brackets.
LocalText patternError(const QString& error) {
    // Splits a message such as "missing closing parenthesis (5)" into the message, captured(1),
    // and the offset, captured(2) = "5".
    static const QRegularExpression offsetAtEnd(QStringLiteral(R"(^(.*) \((\d+)\)$)"));
    const QRegularExpressionMatch m = offsetAtEnd.match(error);
    // A message without a bracketed offset at its end is shown whole, in both languages.
    if (!m.hasMatch())
        return {u8("Regulární výraz nelze použít: ") + error, QStringLiteral("The regular expression cannot be used: ") + error};
    return {u8("Regulární výraz nelze použít: ") + m.captured(1) + u8(" (chyba na pozici ") + m.captured(2) + u8(")"),
            QStringLiteral("The regular expression cannot be used: ") + m.captured(1) + QStringLiteral(" (error at offset ") +
                m.captured(2) + QStringLiteral(")")};
}

int patternErrorOffset(const QString& error) {
    // Unlike the pattern in patternError, this one needs no blank before the bracket; "… (12)"
    // gives 12, and a message without it gives -1.
    static const QRegularExpression offsetAtEnd(QStringLiteral(R"(\((\d+)\)$)"));
    const QRegularExpressionMatch m = offsetAtEnd.match(error);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// The placeholder comes from the engine, so the dialog and the run compare against the same texts.
const LocalText& TForm3::upToPlaceholder() { return engine::upToPlaceholder(); }

const LocalText& TForm3::mustNotFollowPlaceholder() {
    static const LocalText text{u8("nahraď pouze pokud nenásleduje tento text"),
                                QStringLiteral("Replace only if not followed by this text")};
    return text;
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(u8("možnosti speciální definice nahrazovaného textu"));
    setFont(interfaceFont());
    // Modal, so exec() in choose() blocks the main window until an insert button or OK closes the
    // dialog.
    setModal(true);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    // Each panel fills the slot kind − 1 of m_marks and m_insert, so kindLabel(k) and
    // insertButton(k) are usable only after this loop.
    for (int kind = 1; kind <= kKinds; ++kind) rows->addWidget(buildPanel(kind, this));

    auto* bottom = new QHBoxLayout;
    m_button0 = named(new QPushButton(u8("odstraň stávající"), this), "Button0");
    m_button0->setToolTip(u8("odstraní stávající spec. definice nahrazování, jsou-li"));
    // With autoDefault off, no button becomes the default when it takes focus, so Enter in a field
    // presses nothing.
    m_button0->setAutoDefault(false);
    connect(m_button0, &QPushButton::clicked, this, &TForm3::removeExisting);
    m_ok = named(new QPushButton(QStringLiteral("OK"), this), "Button_ok");
    m_ok->setAutoDefault(false);
    // OK accepts without setting m_chosen, so choose() then returns 0 and no marker is inserted.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(m_button0);
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    rows->addSpacing(4);
    rows->addLayout(bottom);

    // This must come after the panels are built, because m_edit1 and m_edit2 are created there.
    for (QLineEdit* edit : {m_edit1, m_edit2}) edit->installEventFilter(this);
    // This needs every field pointer set, so it runs after all panels exist.
    watchChanges();
    // Starts with no definition: every input and insert button is enabled, Button0 is disabled and
    // all marks are grey.
    showDefinition(0);
    applyAccessibleTexts({this}, englishActive());
}

QWidget* TForm3::buildPanel(int kind, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("Panel%1").arg(kind));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);

    auto* mark = new QLabel(u8("»"), panel);
    mark->setObjectName(QStringLiteral("Label_sd%1").arg(kind));
    QFont bold = mark->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    mark->setFont(bold);
    mark->setFixedWidth(14);
    // at() throws for an index outside the array; kinds 1…9 map to slots 0…8.
    m_marks.at(std::size_t(kind - 1)) = mark;
    row->addWidget(mark);

    // The "&" makes the next letter the Alt shortcut of the button; only the first four rows get
    // one, each on a different letter.
    static constexpr const char* kInsertCaptions[kKinds] = {"&vlož", "v&lož", "vl&ož", "vlo&ž", "vlož",
                                                            "vlož",  "vlož",  "vlož",  "vlož"};
    auto* insert = new QPushButton(u8(kInsertCaptions[kind - 1]), panel);
    insert->setObjectName(QStringLiteral("Button%1").arg(kind));
    insert->setAutoDefault(false);
    m_insert.at(std::size_t(kind - 1)) = insert;
    // kind is captured by value, so each button reports its own row.
    connect(insert, &QPushButton::clicked, this, [this, kind] { insertClicked(kind); });

    switch (kind) {
    case 1:
        // The placeholder is put in as real text, not as a QLineEdit placeholder. That is why
        // checkInsert, mustNotFollow and eventFilter compare the text against both languages.
        m_edit1 = named(new QLineEdit(upToPlaceholder().cs, panel), "Edit1");
        row->addWidget(m_edit1, 1);
        break;
    case 2:
        // The count field is placed over the blanks of the caption (placeCountField).
        m_countLabel = caption(panel, "Label_pocet", "Nahraď následujících                     znaků");
        // The spin box is a child of the panel but is not added to the layout; placeCountField
        // positions it by hand.
        m_spinEdit1 = named(new QSpinBox(panel), "SpinEdit1");
        m_spinEdit1->setRange(1, 9999);
        m_spinEdit1->setValue(5);
        row->addWidget(m_countLabel);
        row->addStretch(1);
        break;
    case 3:
        m_edit2 = named(new QLineEdit(mustNotFollowPlaceholder().cs, panel), "Edit2");
        row->addWidget(m_edit2, 1);
        break;
    case 4:
        row->addWidget(caption(panel, "Label_radek", "Nahraď celý řádek, kde se"));
        m_comboBox4 = dropDown(panel, "ComboBox4", {u8("vyskytuje hledaný text"), u8("nevyskytuje hledaný text")});
        row->addWidget(m_comboBox4);
        m_vczalom = named(new QCheckBox(u8("včetně zalomení na konci"), panel), "vczalom");
        row->addWidget(m_vczalom);
        row->addStretch(1);
        break;
    case 5:
        row->addWidget(caption(panel, "Label_pridej", "Přidej text 'nahradit tímto' na"));
        m_comboBox1 = dropDown(panel, "ComboBox1", {u8("začátek"), u8("konec")});
        row->addWidget(m_comboBox1);
        row->addWidget(caption(panel, "Label_souboru5", "souboru"));
        row->addStretch(1);
        break;
    case 6:
        row->addWidget(caption(panel, "Label_odstran", "Odstraň"));
        m_edit3 = numberField(panel, "Edit3", QStringLiteral("10"));
        row->addWidget(m_edit3);
        row->addWidget(caption(panel, "Label_znaku", "znaků na"));
        m_comboBox2 = dropDown(panel, "ComboBox2", {u8("začátku"), u8("konci")});
        row->addWidget(m_comboBox2);
        row->addWidget(caption(panel, "Label_souboru6", "souboru"));
        row->addStretch(1);
        break;
    case 7:
        m_comboBox3 = dropDown(panel, "ComboBox3", {u8("Před"), u8("Za")});
        row->addWidget(m_comboBox3);
        row->addWidget(caption(panel, "Label_kopie", "řádek s výskytem vlož stejný řádek a v něm nahraď"));
        row->addStretch(1);
        break;
    case 8: {
        row->addWidget(caption(panel, "Label_regex", "Regulérní výraz:"));
        m_edit4 = named(new QLineEdit(panel), "Edit4");
        row->addWidget(m_edit4, 1);
        QStringList presets;
        for (const engine::RegexPreset& preset : engine::regexPresets()) presets.append(preset.entry);
        m_comboBox5 = dropDown(panel, "ComboBox5", presets);
        // Index -1 shows no preset. activated fires only on a user's choice, so setting the index
        // here does not overwrite Edit4.
        m_comboBox5->setCurrentIndex(-1);
        connect(m_comboBox5, &QComboBox::activated, this, [this](int index) {
            // The bounds check guards against a preset index the list does not hold.
            if (index >= 0 && index < engine::regexPresets().size()) m_edit4->setText(engine::regexPresets().at(index).pattern);
        });
        row->addWidget(m_comboBox5);
        m_multiline = named(new QCheckBox(QStringLiteral("multiline"), panel), "multiline");
        row->addWidget(m_multiline);
        break;
    }
    case 9:
        row->addWidget(caption(panel, "Label_cislo", "Řádek č."));
        m_edit5 = numberField(panel, "Edit5", QString());
        row->addWidget(m_edit5);
        m_comboBox6 = dropDown(panel, "ComboBox6", engine::lineOperationItems());
        row->addWidget(m_comboBox6);
        m_edit6 = numberField(panel, "Edit6", QString());
        row->addWidget(m_edit6);
        // M means something only to the first two operations.
        connect(m_comboBox6, &QComboBox::currentIndexChanged, this, [this](int index) {
            m_edit6->setVisible(index == engine::CopyOtherLine || index == engine::SwapWithLine);
        });
        row->addStretch(1);
        break;
    default:
        break;
    }
    row->addWidget(insert);
    return panel;
}

void TForm3::watchChanges() {
    // A single signal for every change; SpecialDefinitions then copies all values at once.
    auto changed = [this] { Q_EMIT parametersChanged(); };
    for (QLineEdit* edit : {m_edit1, m_edit2, m_edit3, m_edit4, m_edit5, m_edit6})
        connect(edit, &QLineEdit::textChanged, this, changed);
    // ComboBox5 is not watched: a chosen preset is written into Edit4, whose textChanged emits the
    // signal anyway.
    for (QComboBox* combo : {m_comboBox1, m_comboBox2, m_comboBox3, m_comboBox4, m_comboBox6})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* box : {m_vczalom, m_multiline}) connect(box, &QCheckBox::toggled, this, changed);
    connect(m_spinEdit1, &QSpinBox::valueChanged, this, changed);
}

engine::SpecialParameters TForm3::parameters() const {
    engine::SpecialParameters p;
    p.upTo = m_edit1->text();
    p.count = m_spinEdit1->value();
    // Index 1 means the second entry; index 0, or -1 on an empty combo, gives true. For example,
    // choosing "nevyskytuje hledaný text" makes lineOccurs false.
    p.lineOccurs = m_comboBox4->currentIndex() != 1;
    p.includeLineBreak = m_vczalom->isChecked();
    p.addAtStart = m_comboBox1->currentIndex() != 1;
    // Kept as text, so an empty field stays empty instead of turning into 0.
    p.removeCount = m_edit3->text();
    p.removeAtStart = m_comboBox2->currentIndex() != 1;
    p.copyBefore = m_comboBox3->currentIndex() != 1;
    p.pattern = m_edit4->text();
    p.multiline = m_multiline->isChecked();
    p.lineNumber = m_edit5->text();
    // Clamps index -1 (no entry chosen) to operation 0.
    p.lineOperation = std::max(0, m_comboBox6->currentIndex());
    p.otherLine = m_edit6->text();
    return p;
}

QString TForm3::mustNotFollow() const {
    const QString text = m_edit2->text();
    const LocalText& placeholder = mustNotFollowPlaceholder();
    // The placeholder in either language counts as no text at all.
    return text == placeholder.cs || text == placeholder.en ? QString() : text;
}

void TForm3::setUpTo(const QString& text) { m_edit1->setText(text); }

// The controls showDefinition enables or disables for each kind; an unknown kind has none.
QList<QWidget*> TForm3::inputsOf(int kind) const {
    switch (kind) {
    case 1: return {m_edit1};
    case 2: return {m_spinEdit1};
    case 3: return {m_edit2};
    case 4: return {m_comboBox4, m_vczalom};
    case 5: return {m_comboBox1};
    case 6: return {m_edit3, m_comboBox2};
    case 7: return {m_comboBox3};
    case 8: return {m_edit4, m_comboBox5, m_multiline};
    case 9: return {m_edit5, m_comboBox6, m_edit6};
    default: return {};
    }
}

void TForm3::showDefinition(int kind) {
    // Kinds outside 1…kKinds fold to 0, so showDefinition(12) acts as "no definition".
    if (kind < 1 || kind > kKinds) kind = 0;
    m_definition = kind;
    m_button0->setEnabled(kind != 0);
    for (int k = 1; k <= kKinds; ++k) {
        // While a definition exists, no second marker can be inserted; Button0 must remove the
        // first one.
        insertButton(k)->setEnabled(kind == 0);
        // The defined kind keeps its inputs enabled, so its values can still be changed and passed
        // on.
        for (QWidget* input : inputsOf(k)) input->setEnabled(kind == 0 || k == kind);
        const Rgb c = engine::markerColour(k);
        QPalette p = kindLabel(k)->palette();
        p.setColor(QPalette::WindowText, k == kind ? QColor(c.r, c.g, c.b) : kIdleMark);
        kindLabel(k)->setPalette(p);
    }
}

int TForm3::choose(int kind, const QWidget* over) {
    // Cleared so that closing with OK or Escape returns 0.
    m_chosen = 0;
    showDefinition(kind);
    QWidget* focus = nullptr;
    // Switches on m_definition rather than kind, because showDefinition may have folded kind to 0.
    switch (m_definition) {
    case 1: focus = m_edit1; break;
    case 2: focus = m_spinEdit1; break;
    case 3: focus = m_edit2; break;
    case 8: focus = m_edit4; break;
    default: focus = m_ok; break;
    }
    // The texts may have changed language since the last showing: the size follows them.
    // (The drop-downs do not say so themselves when their entries are renamed.)
    for (QWidget* control : findChildren<QWidget*>()) control->updateGeometry();
    adjustSize();
    // Moves the dialog by the difference between the two centres, which places it over the middle
    // of `over`.
    if (over != nullptr) move(over->frameGeometry().center() - rect().center());
    focus->setFocus();
    exec();
    return m_chosen;
}

bool TForm3::checkInsert(int kind) {
    switch (kind) {
    case 1:
    case 3: {
        QLineEdit* edit = kind == 1 ? m_edit1 : m_edit2;
        const LocalText& placeholder = kind == 1 ? upToPlaceholder() : mustNotFollowPlaceholder();
        // An empty field fails without a message.
        if (edit->text().isEmpty()) return false;
        // The placeholder would become the text to look for.
        if (edit->text() == placeholder.cs || edit->text() == placeholder.en) {
            showMsgLocale(u8("Nejdřív zadejte text"), u8("Nejdřív zadejte text"));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        return true;
    }
    case 8: {
        if (m_edit4->text().isEmpty()) {
            m_edit4->setFocus();
            return false;
        }
        // A pattern the library refuses would only fail on every file of the run.
        QString error;
        // Compiled with the current state of the multiline box, as the run would compile it.
        if (!engine::Regex16::compile(m_edit4->text(), true, m_multiline->isChecked(), &error)) {
            showMsgLocale(patternError(error));
            m_edit4->setFocus();
            // Puts the caret at the offset the library reported.
            if (const int offset = patternErrorOffset(error); offset >= 0) m_edit4->setCursorPosition(offset);
            return false;
        }
        return true;
    }
    case 9:
        if (m_edit5->text().isEmpty()) {
            m_edit5->setFocus();
            return false;
        }
        return true;
    default:
        // Kinds 2, 4, 5, 6 and 7 need no check, since their controls always hold a value.
        return true;
    }
}

void TForm3::insertClicked(int kind) {
    // On a failed check m_chosen stays 0 and the dialog stays open.
    if (!checkInsert(kind)) return;
    m_chosen = kind;
    // Colours the chosen kind's mark before the dialog closes.
    showDefinition(kind);
    accept();
}

void TForm3::removeExisting() {
    // The receiver deletes the marker from the find editor; the dialog then shows no definition.
    Q_EMIT removeRequested();
    showDefinition(0);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // Entering a field that holds its placeholder selects it, so typing replaces it. Later, for
    // a click places the caret after the focus arrives.
    if (event->type() == QEvent::FocusIn && (watched == m_edit1 || watched == m_edit2)) {
        // watched is one of the two line edits tested above.
        auto* edit = static_cast<QLineEdit*>(watched);
        const LocalText& placeholder = edit == m_edit1 ? upToPlaceholder() : mustNotFollowPlaceholder();
        if (edit->text() == placeholder.cs || edit->text() == placeholder.en)
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    // The event is not consumed, so the field still gets its focus normally.
    return QDialog::eventFilter(watched, event);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The label's geometry is final only once the dialog is shown, and again after each resize.
    placeCountField();
}

void TForm3::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeCountField();
}

void TForm3::placeCountField() {
    const QString text = m_countLabel->text();
    // The first run of three blanks; a caption without one, such as one from another language,
    // leaves the field where it was.
    const qsizetype blanks = text.indexOf(QStringLiteral("   "));
    if (blanks < 0) return;
    qsizetype blanksEnd = blanks;
    while (blanksEnd < text.size() && text.at(blanksEnd) == QLatin1Char(' ')) ++blanksEnd;
    const QFontMetrics fm(m_countLabel->font());
    const int space = fm.horizontalAdvance(QLatin1Char(' '));
    // The field starts one space inside the run of blanks.
    const int left = fm.horizontalAdvance(text.left(blanks)) + space;
    // The width is the run's width minus a space at each side, but at least 48. With 4-px spaces
    // and an 84-px run, it is 84 − 8 = 76.
    const int width = std::max(48, fm.horizontalAdvance(text.mid(blanks, blanksEnd - blanks)) - 2 * space);
    // The label's own width follows its text; the field sits where its blanks are drawn.
    const QRect label = m_countLabel->geometry();
    // At most the spin box's natural height, and 2 px less than the panel, so it never overflows
    // the row.
    const int height = std::min(m_spinEdit1->sizeHint().height(), m_countLabel->parentWidget()->height() - 2);
    // The label and the spin box share the panel as their parent, so the label's geometry is in
    // the field's own coordinates; the field is centred vertically on the label.
    m_spinEdit1->setGeometry(label.x() + left, label.center().y() - height / 2, width, height);
    // Raised so it is drawn over the label's blanks.
    m_spinEdit1->raise();
}

} // namespace quorvex::ui
