#pragma once

#include "platform/DataFolder.h"
#include "support/TempDir.h"
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::test {

// A main window laid out as at start, and its controls by their names.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<ui::TForm1>();
        window->startLayout();
    }

    template <typename T = QWidget>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QAction* action(const char* menu, const char* name) const {
        return control<QMenu>(menu)->findChild<QAction*>(QLatin1String(name));
    }

    std::unique_ptr<ui::TForm1> window;
};

// The same window with a temporary data folder of its own for the files the program keeps.
class DataWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        platform::setDataFolder(data.path());
        WindowFixture::SetUp();
    }
    void TearDown() override {
        window.reset();
        platform::setDataFolder(QString());
    }

    TempDir data;
};

} // namespace quorvex::test
