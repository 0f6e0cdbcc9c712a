/*
 * Builds the program's look: the Fusion style with one dark palette for the whole application,
 * plus the interface and fixed-width fonts. Each font names several families in order, so the
 * first one installed is used.
 */
#include "ui/widgets/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace quorvex::ui {

void applyDarkStyle(QApplication& app) {
    // If Fusion cannot be created, the platform's own style stays, and only the palette and font
    // below are applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);

    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor disabledText(0x80, 0x80, 0x80);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    // Alternating rows take the editors' background colour from Palette.h rather than a shade of
    // the base colour.
    p.setColor(QPalette::AlternateBase, kEditorBackground);
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x4A, 0x4A, 0x4A));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Light, QColor(0x60, 0x60, 0x60));
    p.setColor(QPalette::Midlight, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x5A, 0xA0, 0xE6));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled text turns grey in every text role. Disabled fields take the window colour, so they
    // stop looking editable.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    app.setPalette(p);
    app.setFont(interfaceFont());
}

QFont interfaceFont(int pixelSize) {
    QFont f;
    // The size is set in pixels, not points.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    return f;
}

QFont monospaceFont(int pixelSize) {
    QFont f;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")});
    // The hint lets font matching fall back to some fixed-width font when neither named family is
    // installed.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace quorvex::ui
