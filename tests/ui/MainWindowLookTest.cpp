/*
 * Saves screenshots of every tab, the editor's context menu and the input-encoding drop-down, at
 * two outer sizes and in both languages, for a person to compare by eye. It asserts only that the
 * folder can be made and that the tab pictures save; the menu and popup pictures are saved without
 * a check. Each size gets its own window, laid out by `startLayout` before it is resized, and
 * `langToClick` switches the language between the two passes.
 */
#include "ui/window/MainWindow.h"
#include "ui/widgets/Palette.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTabBar>
#include <gtest/gtest.h>

// Pictures of every tab in both languages, for a person to look at. Runs only when
// QUORVEX_SHOT_DIR names a folder, best under a real (virtual) X display:
//   QUORVEX_SHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a test_ui --gtest_filter='MainWindowLook*'
TEST(MainWindowLook, PicturesOfEveryTabInBothLanguages) {
    const QString folder = qEnvironmentVariable("QUORVEX_SHOT_DIR");
    // With no folder given the test is skipped instead of failing, so ordinary runs write no
    // files.
    if (folder.isEmpty()) GTEST_SKIP() << "QUORVEX_SHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The dark style is applied to the whole application before any window exists, so every
    // picture shows it.
    quorvex::ui::applyDarkStyle(*qApp);

    // The designed window size and a wide, low window.
    const QSize sizes[] = {{765, 697}, {1100, 640}};
    for (const QSize& size : sizes) {
        quorvex::ui::TForm1 window;
        // Nothing is laid out before the start, so `startLayout` has to come before `resizeOuter`.
        window.startLayout();
        window.resizeOuter(size.width(), size.height());
        window.show();
        QApplication::processEvents();
        for (const char* language : {"cs", "en"}) {
            for (int tab = 0; tab < quorvex::ui::TForm1::TabCount; ++tab) {
                window.tabs()->setCurrentIndex(tab);
                QApplication::processEvents();
                const QString name = QStringLiteral("%1/%2x%3-%4-tab%5.png")
                                         .arg(folder)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(QLatin1String(language))
                                         .arg(tab);
                EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            }
            // Back on the first tab, so the menu and the drop-down are taken over the text tab's
            // editors.
            window.tabs()->setCurrentIndex(0);
            window.openEditorMenu(window.memo2(), window.mapToGlobal(QPoint(300, 300)));
            QApplication::processEvents();
            window.editorMenu()->grab().save(QStringLiteral("%1/%2x%3-%4-menu.png")
                                                 .arg(folder)
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(QLatin1String(language)));
            // The menu is hidden before the popup is opened, so the two never show at once.
            window.editorMenu()->hide();
            auto* inputs = window.findChild<QComboBox*>(QStringLiteral("combo_kodovani_in"));
            inputs->showPopup();
            QApplication::processEvents();
            inputs->view()->window()->grab().save(QStringLiteral("%1/%2x%3-%4-inputs.png")
                                                     .arg(folder)
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(QLatin1String(language)));
            inputs->hidePopup();
            window.langToClick();
        }
    }
}
