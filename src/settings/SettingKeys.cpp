/*
 * Holds the table of keys that a full save writes, plus a lookup by name. settingKeys builds the
 * list once, from a static raw array, on its first call and returns that same list afterwards.
 * Pointers returned by findSettingKey therefore stay valid. The order of the array is the order in
 * which buildConfigText writes the keys, and each row's group number picks the save switch that
 * controls it.
 */
#include "settings/SettingKeys.h"

namespace quorvex::settings {

const QList<SettingKey>& settingKeys() {
    using F = ValueForm;
    using P = LoadPass;
    // A function-local static is initialised once, on first use, and C++ makes that initialisation
    // thread-safe.
    static const QList<SettingKey> keys = [] {
        struct Raw {
            const char* name;
            int group;
            F form;
            P pass;
        };
        // Each row holds the name as written, the save group (1 to 7, or 0 for the two keys
        // written at every save), the value form and the load pass. Moving a row changes where its
        // key stands in every saved file.
        static constexpr Raw raw[] = {
            {"lang", 1, F::Text, P::Second},
            {"jenjednou", 1, F::Bool, P::First},
            {"zalohuj", 1, F::Bool, P::First},
            {"zalohuj_vedle", 1, F::BoolTrueOnly, P::First},
            {"zalohuj_verzuj", 1, F::BoolTrueOnly, P::First},
            {"rozlisujvelikost", 1, F::Bool, P::First},
            {"jenukaz", 1, F::Bool, P::First},
            {"ptejse", 1, F::Bool, P::First},
            {"docxextra", 1, F::Bool, P::First},
            {"docextra", 1, F::Bool, P::First},
            {"zachovat", 1, F::Bool, P::First},
            {"maska", 1, F::Text, P::First},
            {"adresar", 1, F::Text, P::First},
            {"panelLoad", 1, F::BoolTrueOnly, P::Second},
            {"zobrazKodovani", 1, F::BoolTrueOnly, P::First},
            {"notepad", 1, F::Text, P::First},
            {"kodovani_in", 1, F::Int, P::First},
            {"kodovani_out", 1, F::Int, P::First},
            {"logovat", 1, F::BoolFalseOnly, P::Second},
            {"mazat_mezery", 1, F::BoolTrueOnly, P::First},
            {"upload_mode", 1, F::Int, P::Second},
            {"upload_stop_on_error", 1, F::Bool, P::Second},
            {"menic_znaku", 2, F::Base64Pair, P::First},
            {"conahradit", 2, F::Rich, P::First},
            {"specdef", 2, F::Colour, P::First},
            {"ukazASC", 2, F::Bool, P::First},
            {"conahradit_br", 2, F::Text, P::First},
            {"cimnahradit_br", 2, F::Text, P::First},
            {"vyskyt_text", 2, F::Base64, P::First},
            {"WIDTH", 3, F::Int, P::First},
            {"HEIGHT", 3, F::Int, P::First},
            {"TOP", 4, F::Int, P::First},
            {"LEFT", 4, F::Int, P::First},
            {"vyskyt_rozlisujvelikost", 5, F::Bool, P::First},
            {"vyskyt_nacistUTF8", 5, F::Bool, P::First},
            {"vyskyt_zalomeni", 5, F::Int, P::First},
            {"vyskyt_oblast_pred", 5, F::Text, P::Second},
            {"vyskyt_oblast_pred_ceho", 5, F::Int, P::Second},
            {"vyskyt_oblast_za", 5, F::Text, P::Second},
            {"vyskyt_oblast_za_ceho", 5, F::Int, P::Second},
            {"vyskyt_oblast_pred_useknout", 5, F::Base64, P::Second},
            {"vyskyt_oblast_za_useknout", 5, F::Base64, P::Second},
            {"vyskyt_limit", 5, F::Text, P::Second},
            {"vyskyt_jen1", 5, F::Bool, P::Second},
            {"vyskyt_multiline_mode", 5, F::BoolTrueOnly, P::First},
            {"memozoom", 6, F::Int, P::First},
            {"viewfilezoom", 6, F::Int, P::Second},
            {"vyskyt_zoom", 6, F::Int, P::First},
            {"nazvy_conahradit", 7, F::Base64, P::First},
            {"nazvy_cimnahradit", 7, F::Base64, P::First},
            {"nazvy_jen1", 7, F::Bool, P::First},
            {"nazvy_rozlisujvelikost", 7, F::Bool, P::First},
            {"nazvy_prepsat", 7, F::Bool, P::First},
            {"update_check", 0, F::BoolFalseOnly, P::First},
            {"whatToSave", 0, F::Switches, P::First},
        };
        QList<SettingKey> list;
        for (const Raw& r : raw) list.append({QString::fromLatin1(r.name), r.group, r.form, r.pass});
        return list;
    }();
    return keys;
}

const SettingKey* findSettingKey(QStringView name) {
    // "kodovani", in any letter case, resolves to the kodovani_out entry.
    if (name.compare(QLatin1String("kodovani"), Qt::CaseInsensitive) == 0) name = u"kodovani_out";
    for (const SettingKey& key : settingKeys())
        if (name.compare(key.name, Qt::CaseInsensitive) == 0) return &key;
    return nullptr;
}

} // namespace quorvex::settings
