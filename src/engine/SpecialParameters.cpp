/*
 * Provides the fixed Czech entries of two drop-downs: the line operations of kind 9, and the
 * regular-expression presets, each a label with the pattern it puts in the pattern field.
 */
#include "engine/SpecialParameters.h"

namespace quorvex::engine {

// The entries follow the order of LineOperation, so an entry's index is its value.
QStringList lineOperationItems() {
    return {QStringLiteral("nahraď kopií řádku č."), QStringLiteral("prohoď s řádkem č."), QStringLiteral("odstraň"),
            QStringLiteral("ponech prázdný"), QStringLiteral("nahraď textem \"čím nahradit\"")};
}

const QList<RegexPreset>& regexPresets() {
    // Built once on first use and handed out by reference for as long as the program runs.
    static const QList<RegexPreset> presets{
        {QStringLiteral("Číslice"), QStringLiteral(R"([-+]?[0-9]*\.?[0-9]+)")},
        {QStringLiteral("E-maily"), QStringLiteral(R"(([a-zA-Z0-9._-]+@[a-zA-Z0-9._-]+\.[a-zA-Z0-9_-]+))")},
        {QStringLiteral("IP adresy"), QStringLiteral(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)")},
        {QStringLiteral("HTML tagy"), QStringLiteral(R"(<[^>]*>)")},
        {QStringLiteral("URL adresy"),
         QStringLiteral(R"((?:http|https|ftp|mailto|file|data|irc):\/\/[A-Za-z0-9\-]{0,63}(\.[A-Za-z0-9\-]{0,63})+(:\d{1,4})?\/*(\/*[A-Za-z0-9\-._]+\/*)*(\?.*)?(#.*)?)")},
        {QStringLiteral("Vše za // do konce řádky"), QStringLiteral(R"(//.*)")},
        {QStringLiteral("Vše ve špič. závorce vč. ní"), QStringLiteral(R"({.*?})")},
        {QStringLiteral("Zakomentované HTML"), QStringLiteral(R"(<!--(.*?)-->)")},
    };
    return presets;
}

} // namespace quorvex::engine
