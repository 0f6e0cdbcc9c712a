#pragma once

#include <QObject>

#include <memory>

namespace quorvex::ui {

class TForm1;
class TForm3;

// Special definitions on the main window: "speciální výběr" (and the editors' "Speciální výběr")
// opens the special-definitions window; the kind chosen there puts its marker into the find
// editor, and the indicator around the button takes the kind's colour. The window's values go
// to the start command as they change, so a run reads them when it processes a file.
class TSpecialDefinitions : public QObject {
    Q_OBJECT
public:
    explicit TSpecialDefinitions(TForm1& window);
    ~TSpecialDefinitions() override;

    TForm3* dialog() const { return m_dialog.get(); }

    // The click of `btn_sd`.
    void open();
    // Puts the marker of `kind` into the find editor as the window's insert button of that kind
    // does.
    void insertMarker(int kind);
    // "odstraň stávající": the marker the find text's definition names is deleted.
    void removeMarker();

private:
    void findTextChanged();
    void passParameters();

    TForm1& m_window;
    std::unique_ptr<TForm3> m_dialog;
};

} // namespace quorvex::ui
