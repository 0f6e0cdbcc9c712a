#pragma once

#include <QComboBox>

namespace quorvex::ui {

// A drop-down list that shortens a chosen entry too long for its width with "…" instead of
// cutting it off in the middle of a letter; the open list shows every entry in full.
class TElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvex::ui
