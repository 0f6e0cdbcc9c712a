#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quorvex::ui {

// The occurrence settings window ("nastavení výskytů"): how much context a find shows before and
// after it, in characters or lines, the texts that cut it shorter, the limit of finds and the
// one-find-per-file option. The values take effect at the next search.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    int before() const;
    bool beforeInLines() const;
    int after() const;
    bool afterInLines() const;
    QString cutBefore() const;
    QString cutAfter() const;
    int limit() const; // 0 when not a positive number
    bool onlyFirst() const;

    QLineEdit* beforeEdit() const { return m_before; }
    QLineEdit* afterEdit() const { return m_after; }
    QLineEdit* cutBeforeEdit() const { return m_cutBefore; }
    QLineEdit* cutAfterEdit() const { return m_cutAfter; }
    QLineEdit* limitEdit() const { return m_limit; }
    QComboBox* beforeUnit() const { return m_beforeUnit; }
    QComboBox* afterUnit() const { return m_afterUnit; }
    QCheckBox* onlyFirstBox() const { return m_onlyFirst; }

    // "OK": closes only with a limit of at least 1; otherwise says so and focuses the limit.
    void confirm();

private:
    QLineEdit* m_before = nullptr;
    QLineEdit* m_after = nullptr;
    QComboBox* m_beforeUnit = nullptr;
    QComboBox* m_afterUnit = nullptr;
    QLineEdit* m_cutBefore = nullptr;
    QLineEdit* m_cutAfter = nullptr;
    QLineEdit* m_limit = nullptr;
    QCheckBox* m_onlyFirst = nullptr;
};

} // namespace quorvex::ui
