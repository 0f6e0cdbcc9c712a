/*
 * Builds a laid-out main window over a temporary folder for the list tests, and answers its modal
 * windows so they never block a test. ModalAnswers polls the active modal widget on a short timer,
 * records each new one as "title|text" and answers it from its queues. ListPanelFixture points the
 * data folder into the temporary folder and replaces the external viewer lookup before the window
 * is built, then takes the window's panel and list. TearDown destroys the window before undoing
 * those two settings.
 */
#pragma once

#include "platform/DataFolder.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "ui/log/ExternalViewers.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace quorvex::test {

// Answers every modal window the list opens: message boxes are read and closed, the Yes/No
// question and the input boxes take the queued answers (No / Cancel when none is queued). Each
// window is recorded as "title|text".
class ModalAnswers {
public:
    // A modal window runs its own event loop and timers still fire inside it, so this 2 ms poll is
    // how answers reach a window opened while the test's call is blocked in it.
    ModalAnswers() {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    // Answers are used first in, first out, one per Yes/No window, and input texts one per input
    // box in the same way.
    void answerQuestion(bool yes) { m_questions.push_back(yes); }
    void answerInput(const QString& text) { m_inputs.push_back(text); }
    QStringList seen;

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        // m_last stops a window from being recorded and answered again on later ticks while it is
        // still closing; a window that is not yet visible is left for a later tick.
        if (modal == nullptr || !modal->isVisible() || modal == m_last) return;
        m_last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            seen << input->windowTitle() + QLatin1Char('|') + input->labelText() + QLatin1Char('|') + input->textValue();
            // With no queued text the box is rejected, which the list sees as Cancel.
            if (m_inputs.empty()) {
                input->reject();
            } else {
                input->setTextValue(m_inputs.front());
                m_inputs.pop_front();
                input->accept();
            }
        } else if (auto* question = qobject_cast<ui::TMyDialog*>(modal)) {
            auto* text = question->findChild<QLabel*>(QStringLiteral("Message"));
            seen << question->windowTitle() + QLatin1Char('|') + (text ? text->text() : QString());
            // An empty queue answers No, and a queued answer is used up whichever way it goes.
            const bool yes = !m_questions.empty() && m_questions.front();
            if (!m_questions.empty()) m_questions.pop_front();
            // Buttons are found by object name; when there is no such button, the dialog is
            // rejected.
            if (auto* button = question->findChild<QPushButton*>(yes ? QStringLiteral("Yes") : QStringLiteral("No"))) button->click();
            else question->reject();
        }
        // Clearing m_last on the next loop turn, with the timer as context, lets a later window at
        // the same address be answered again.
        QTimer::singleShot(0, &m_timer, [this] { m_last = nullptr; });
    }
    QTimer m_timer;
    QWidget* m_last = nullptr;
    std::deque<bool> m_questions;
    std::deque<QString> m_inputs;
};

// A laid-out main window with its working list, over a temporary folder and data folder.
class ListPanelFixture : public ::testing::Test {
protected:
    // The data folder and the empty lookup are set before the window is built; the lookup gives no
    // association for any path.
    void SetUp() override {
        platform::setDataFolder(dir.file(QStringLiteral("data")));
        ui::externalViewers().setAssociationLookup([](const QString&) { return QString(); });
        window = std::make_unique<ui::TForm1>();
        window->startLayout();
        panel = window->fileListPanel();
        ASSERT_NE(panel, nullptr);
        list = window->fileList();
    }
    void TearDown() override {
        window.reset();
        ui::externalViewers().setAssociationLookup({});
        platform::setDataFolder(QString());
    }

    // A file under the temporary folder (sub-folders made as needed); returns its path.
    QString file(const QString& relative, const QByteArray& bytes = "x") {
        // The parent folders are made first, so a path such as "root/sub/deep.txt" can be written.
        QDir().mkpath(QFileInfo(dir.file(relative)).absolutePath());
        return QDir::toNativeSeparators(dir.write(relative, bytes));
    }
    QString path(const QString& relative) const { return QDir::toNativeSeparators(dir.file(relative)); }

    QStringList texts() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    QStringList marked() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) out << list->item(i)->text();
        return out;
    }
    QString counter() const { return window->findChild<QLabel*>(QStringLiteral("pocet"))->text(); }
    // Log lines without their time stamps.
    QStringList logTail(int n) const {
        QStringList lines = window->logView()->lines();
        QStringList out;
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - n); i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            // The kept text starts after the first double space; a line with none is kept whole.
            const qsizetype cut = line.indexOf(QStringLiteral("  "));
            out << (cut >= 0 ? line.mid(cut + 2) : line);
        }
        return out;
    }
    template <typename T = QWidget>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        // A missing control fails the expectation without stopping the test, and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir dir;
    std::unique_ptr<ui::TForm1> window;
    ui::TFileListPanel* panel = nullptr; // the window's own
    QListWidget* list = nullptr;
};

} // namespace quorvex::test
