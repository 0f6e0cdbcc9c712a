/*
 * Converts colours to and from their qx.cfg text. A colour equal to an entry of the standard name
 * table comes out as that name, and any other as "$00" followed by blue, green and red in two
 * upper-case hex digits each. Reading accepts a name in any case, or that same nine-character hex
 * form.
 */
#include "settings/ColourText.h"

#include <array>

namespace quorvex::settings {

namespace {

struct Named {
    const char* name;
    Rgb colour;
};

constexpr std::array<Named, 20> kNames = {{
    {"clBlack", {0, 0, 0}},          {"clMaroon", {128, 0, 0}},       {"clGreen", {0, 128, 0}},
    {"clOlive", {128, 128, 0}},      {"clNavy", {0, 0, 128}},         {"clPurple", {128, 0, 128}},
    {"clTeal", {0, 128, 128}},       {"clGray", {128, 128, 128}},     {"clSilver", {192, 192, 192}},
    {"clRed", {255, 0, 0}},          {"clLime", {0, 255, 0}},         {"clYellow", {255, 255, 0}},
    {"clBlue", {0, 0, 255}},         {"clFuchsia", {255, 0, 255}},    {"clAqua", {0, 255, 255}},
    {"clWhite", {255, 255, 255}},    {"clMoneyGreen", {192, 220, 192}}, {"clSkyBlue", {166, 202, 240}},
    {"clCream", {255, 251, 240}},    {"clMedGray", {160, 160, 164}},
}};

} // namespace

QString colourToText(Rgb colour) {
    for (const Named& n : kNames)
        if (n.colour == colour) return QString::fromLatin1(n.name);
    // Blue comes first in the text: red 1, green 2, blue 3 gives "$00030201".
    return QStringLiteral("$00%1%2%3")
        .arg(colour.b, 2, 16, QLatin1Char('0'))
        .arg(colour.g, 2, 16, QLatin1Char('0'))
        .arg(colour.r, 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<Rgb> colourFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const Named& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.colour;
    if (t.size() == 9 && t.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        const uint value = t.mid(1).toUInt(&ok, 16);
        // The first two hex digits must be 00, so "$01000000" gives nothing, while "$00FF8000"
        // gives red 0, green 0x80 and blue 0xFF.
        if (!ok || (value >> 24) != 0) return std::nullopt;
        return Rgb{quint8(value & 0xFF), quint8((value >> 8) & 0xFF), quint8((value >> 16) & 0xFF)};
    }
    return std::nullopt;
}

} // namespace quorvex::settings
