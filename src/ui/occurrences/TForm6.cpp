/*
 * Builds the modal occurrence settings dialog and reads its values back. The constructor lays out
 * two digit-only context edits, each with a characters/lines unit box, then the two cut texts, the
 * find limit and the one-find-per-file box. The getters convert the control text on every call, so
 * they always give what the controls show at that moment. OK goes through confirm, which closes
 * the dialog only when the limit is positive.
 */
#include "ui/occurrences/TForm6.h"

#include "ui/dialogs/MyDialog.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

// The pattern also matches the empty text, so an edit may be left blank, and it has no sign, so no
// minus can be typed. The validator is parented to the edit and goes with it.
QLineEdit* digitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// Index 0 is characters and index 1 is lines; beforeInLines and afterInLines test for index 1, so
// this order must stay.
QComboBox* unitBox(QWidget* parent, const char* name) {
    auto* box = named(new QComboBox(parent), name);
    box->addItems({u8("znaků"), u8("řádků")});
    return box;
}

// Any text toInt cannot read becomes 0: an empty edit, or a number beyond the int range such as
// "99999999999".
int number(const QLineEdit* edit) {
    bool ok = false;
    const int n = edit->text().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(u8("nastavení výskytů"));
    setFont(interfaceFont());
    setModal(true);

    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(u8("Velikost zobrazené oblasti kolem výskytu:"), this));
    auto* area = new QFormLayout;
    m_before = named(digitsOnly(new QLineEdit(QStringLiteral("60"), this)), "LabeledEdit1");
    m_beforeUnit = unitBox(this, "znaku_radku1");
    auto* beforeRow = new QHBoxLayout;
    beforeRow->addWidget(m_before);
    beforeRow->addWidget(m_beforeUnit);
    area->addRow(new QLabel(u8("zobrazit před výskytem:"), this), beforeRow);
    m_after = named(digitsOnly(new QLineEdit(QStringLiteral("60"), this)), "LabeledEdit2");
    m_afterUnit = unitBox(this, "znaku_radku2");
    auto* afterRow = new QHBoxLayout;
    afterRow->addWidget(m_after);
    afterRow->addWidget(m_afterUnit);
    area->addRow(new QLabel(u8("zobrazit za výskytem:"), this), afterRow);
    rows->addLayout(area);

    rows->addWidget(new QLabel(u8("Oblast zkrátit při nalezení násleujích textů:"), this));
    auto* cuts = new QFormLayout;
    m_cutBefore = named(new QLineEdit(this), "LabeledEdit3");
    m_cutBefore->setToolTip(u8("Pokud se zadaný text vyskytne v rozsahu nastaveném výše, usekne se před prvním výskytem "
                               "textu směrem zleva doprava."));
    cuts->addRow(new QLabel(u8("před výskytem useknout u:"), this), m_cutBefore);
    m_cutAfter = named(new QLineEdit(this), "LabeledEdit4");
    m_cutAfter->setToolTip(u8("Pokud se zadaný text vyskytne v rozsahu nastaveném výše, usekne se za prvním výskytem "
                              "textu směrem zprava doleva"));
    cuts->addRow(new QLabel(u8("za výskytem useknout u:"), this), m_cutAfter);
    m_limit = named(digitsOnly(new QLineEdit(QStringLiteral("2000"), this)), "max_pocet_vyskytu");
    cuts->addRow(new QLabel(u8("Přerušit při počtu nálezů:"), this), m_limit);
    rows->addLayout(cuts);
    m_onlyFirst = named(new QCheckBox(u8("v každém souboru jen první výskyt"), this), "vyskyt_jen1");
    rows->addWidget(m_onlyFirst);

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    ok->setDefault(true);
    rows->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &TForm6::confirm);
}

int TForm6::before() const { return number(m_before); }
bool TForm6::beforeInLines() const { return m_beforeUnit->currentIndex() == 1; }
int TForm6::after() const { return number(m_after); }
bool TForm6::afterInLines() const { return m_afterUnit->currentIndex() == 1; }
QString TForm6::cutBefore() const { return m_cutBefore->text(); }
QString TForm6::cutAfter() const { return m_cutAfter->text(); }
// A negative value is clamped to 0, so it counts the same as an unreadable one and confirm rejects
// both.
int TForm6::limit() const { return std::max(0, number(m_limit)); }
bool TForm6::onlyFirst() const { return m_onlyFirst->isChecked(); }

// With the limit edit empty or "0", limit() is 0, so the message is shown, the limit edit gets
// focus and the dialog stays open.
void TForm6::confirm() {
    if (limit() > 0) {
        accept();
        return;
    }
    showMsgLocale(u8("Max počet musí být alespoň 1"), QStringLiteral("Max number must be at least 1"));
    m_limit->setFocus();
}

} // namespace quorvex::ui
