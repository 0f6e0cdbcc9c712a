#pragma once

#include "core/LocalText.h"
#include "engine/SpecialParameters.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvex::ui {

// The special-definitions window (objectName "Form3"): one panel per kind with its parameters
// and its insert button, "odstraň stávající" for the definition the find text holds, and "OK".
// It keeps its values for as long as the program runs; the run reads them through
// parameters() when it processes a file.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kKinds = 9;

    explicit TForm3(QWidget* parent = nullptr);

    // The parameters of the nine kinds as the fields hold them now.
    engine::SpecialParameters parameters() const;
    // The kind-3 text that must not follow; the field's placeholder counts as no text.
    QString mustNotFollow() const;
    // The start command found the "up to" text of a kind-1 definition in the find text.
    void setUpTo(const QString& text);

    // The look and the enable rules for the definition the find text holds (0: none): the kind's
    // "»" label takes its colour, "odstraň stávající" is enabled only with a definition, the
    // insert buttons and the fields only without one, except the defined kind's own fields.
    void showDefinition(int kind);
    int shownDefinition() const { return m_definition; }

    // Shows the window modally, centred over `over`, for the find text's definition `kind` and
    // returns the kind whose insert button was pressed, or 0 when it was closed without one.
    int choose(int kind, const QWidget* over = nullptr);
    int chosenKind() const { return m_chosen; }

    QPushButton* insertButton(int kind) const { return m_insert.at(std::size_t(kind - 1)); }
    // The fields of a kind, enabled and disabled together.
    QList<QWidget*> inputsOf(int kind) const;
    QLabel* kindLabel(int kind) const { return m_marks.at(std::size_t(kind - 1)); }

    // The placeholders of the kind-1 and kind-3 fields, in both languages.
    static const LocalText& upToPlaceholder();
    static const LocalText& mustNotFollowPlaceholder();

Q_SIGNALS:
    // A field changed: the run should see the new values.
    void parametersChanged();
    // "odstraň stávající": the marker of the find text is to go.
    void removeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPanel(int kind, QWidget* parent);
    void insertClicked(int kind);
    bool checkInsert(int kind);
    void removeExisting();
    // The count field of kind 2 lies over the blanks of its label's text.
    void placeCountField();
    void watchChanges();

    std::array<QLabel*, kKinds> m_marks{};
    std::array<QPushButton*, kKinds> m_insert{};
    QLineEdit* m_edit1 = nullptr;  // kind 1: up to
    QLabel* m_countLabel = nullptr;
    QSpinBox* m_spinEdit1 = nullptr; // kind 2: count
    QLineEdit* m_edit2 = nullptr;  // kind 3: must not follow
    QComboBox* m_comboBox4 = nullptr;
    QCheckBox* m_vczalom = nullptr;
    QComboBox* m_comboBox1 = nullptr;
    QLineEdit* m_edit3 = nullptr;  // kind 6: count
    QComboBox* m_comboBox2 = nullptr;
    QComboBox* m_comboBox3 = nullptr;
    QLineEdit* m_edit4 = nullptr;  // kind 8: pattern
    QComboBox* m_comboBox5 = nullptr;
    QCheckBox* m_multiline = nullptr;
    QLineEdit* m_edit5 = nullptr;  // kind 9: line L
    QComboBox* m_comboBox6 = nullptr;
    QLineEdit* m_edit6 = nullptr;  // kind 9: line M
    QPushButton* m_button0 = nullptr;
    QPushButton* m_ok = nullptr;
    int m_definition = 0;
    int m_chosen = 0;
};

} // namespace quorvex::ui
