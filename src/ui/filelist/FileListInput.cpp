// Mouse, keys and drops of the working list: clicks on the empty list, the right click, the
// list's keys, Escape during a walk, and files dropped onto the window.
#include "ui/filelist/FileListPanel.h"

#include "ui/filelist/FolderBrowser.h"
#include "ui/window/MainWindow.h"

#include <QPushButton>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace quorvex::ui {

namespace {

QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    return paths;
}

} // namespace

bool TFileListPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();

    // Escape anywhere in the program stops a recursive walk (only watched while one runs).
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_busy) {
        m_escapeSeen = true;
        return true;
    }

    if (watched == &m_window) {
        // qxs.dat may have come or gone while the window was in the background (the editor,
        // another copy of the program), so "nahraj" is checked again whenever one comes back.
        if (type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::MouseButtonPress) {
            updateLoadButton();
            // With the browser closed, adding files is the natural first step.
            if (!browserOpen()) m_addButton->setFocus();
        }
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) return handleDrop(event);
        return false;
    }

    if (watched == m_group) {
        if (type == QEvent::Resize || type == QEvent::LayoutRequest) placeControls();
        return false;
    }

    if (watched == m_list) {
        if (type == QEvent::Move || type == QEvent::Resize) placeControls();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) return handleListKey(event);
        return false;
    }

    if (watched == m_list->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && holdsOnlyPlaceholder()) {
                clearPlaceholder();
                return true;
            }
            // The right button adds the entry under it to the marks when the menu opens; the
            // list's own handling would drop the other marks.
            if (mouse->button() == Qt::RightButton) return true;
        }
        if (type == QEvent::ContextMenu) {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            openMenuAt(menuEvent->globalPos(), m_list->itemAt(menuEvent->pos()));
            return true;
        }
        return false;
    }

    // The picture over the empty list, or one of its two images.
    if (type == QEvent::MouseButtonPress && (watched == m_picture || watched->parent() == m_picture)) {
        clearPlaceholder();
        m_picture->hide();
        return true;
    }
    return false;
}

bool TFileListPanel::handleListKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (event->type() == QEvent::KeyRelease) {
        // Select all on the release of Ctrl+A.
        if (key->key() == Qt::Key_A && (mods & Qt::ControlModifier) && !key->isAutoRepeat()) selectAll();
        return false;
    }
    if (key->key() == Qt::Key_Delete && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        removeMarked();
        return true;
    }
    if ((mods & Qt::KeypadModifier) && key->key() == Qt::Key_Plus) {
        askMarkByMask();
        return true;
    }
    if ((mods & Qt::KeypadModifier) && key->key() == Qt::Key_Minus) {
        askUnmarkByMask();
        return true;
    }
    return false;
}

bool TFileListPanel::handleDrop(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    QListWidget* browserFiles = m_browser->fileList();
    const bool fromBrowser = drop->source() == browserFiles;
    if (fromBrowser) {
        // Files dragged from the browser are taken only by the list.
        const QPoint at = m_list->mapFrom(&m_window, drop->position().toPoint());
        const bool overList = m_list->rect().contains(at);
        if (event->type() == QEvent::Drop && overList) {
            drop->acceptProposedAction();
            addMarkedFromBrowser();
            return true;
        }
        // The enter is always taken, so that the moves over the window keep coming.
        if (overList || event->type() == QEvent::DragEnter) drop->acceptProposedAction();
        else drop->ignore();
        return true;
    }
    if (drop->source() != nullptr || localPaths(drop->mimeData()).isEmpty()) return false;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // The drop ends first, so that the program the files came from is not kept waiting
        // through a long walk.
        QTimer::singleShot(0, this, [this, paths = localPaths(drop->mimeData())] { dropPaths(paths); });
    }
    return true;
}

} // namespace quorvex::ui
