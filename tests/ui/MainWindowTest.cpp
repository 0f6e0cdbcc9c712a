#include "ui/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, CaptionCarriesNameAndVersion) {
    quorvex::ui::TForm1 window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvex 5.3 64bit"));
    EXPECT_EQ(window.objectName(), QStringLiteral("Form1"));
}
