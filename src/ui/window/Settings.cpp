/*
 * Bridges the settings file and the main window's controls. loadFirstPass reads and parses the
 * file, and applyFirstPass routes each loaded setting through applySetting into check boxes, menu
 * items, combo boxes, editors and window geometry, while it stores the pending settings, the
 * language and the browser flag. applySecondPass, called later, drains those pending settings and
 * hands values to the occurrences panel and the upload tool. m_carried holds values in their
 * written form: carriedDefaults seeds it, loads update it, and collect copies it before it reads
 * every control into the key/value set that save writes. restore rewrites or deletes the file and
 * may restart the process through a replaceable restarter.
 */
#include "ui/window/Settings.h"

#include "core/Base64Text.h"
#include "core/Printable.h"
#include "settings/ColourText.h"
#include "settings/CommandLine.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/language/LanguageTables.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/log/TextViewer.h"
#include "ui/occurrences/OccurrencesPanel.h"
#include "ui/upload/UploadTool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>

#include <algorithm>

namespace quorvex::ui {

using settings::boolValue;

namespace {

// Turns a UTF-8 literal into a QString, so the Czech texts with diacritics used below keep their
// letters.
QString u8(const char* text) { return QString::fromUtf8(text); }

// Option boxes of the main window and the key each one is stored under.
constexpr const char* kCheckBoxes[][2] = {
    {"jenjednou", "jen1"},      {"zalohuj", "zalohovat"},   {"rozlisujvelikost", "velikost"},
    {"jenukaz", "jenukaz"},     {"ptejse", "ptejse"},       {"docxextra", "docxextra"},
    {"docextra", "docextra"},   {"zachovat", "zachovat"},
};

// Menu items stored as switches.
constexpr const char* kActions[][2] = {
    {"zalohuj_vedle", "backup_zpusob2_popup"},
    {"zalohuj_verzuj", "backup_verzovat_popup"},
    {"ukazASC", "showASC"},
    {"mazat_mezery", "mazat_mezery"},
};

// Stored window sizes and positions are bounded before any arithmetic: the geometry adds frames
// and sizes to them, and a hand-edited 2147483647 would overflow.
constexpr int kMaxWindowCoordinate = 100000;

// A linear search of a two-column table by its first column. It returns the control's object name,
// or nullptr when the key is not in the table, and applySetting takes nullptr as the signal to try
// its next branch.
const char* controlFor(const QString& key, const char* const (*table)[2], std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (key == QLatin1String(table[i][0])) return table[i][1];
    return nullptr;
}

// These are the only names accepted for the two line-break labels. applySetting upper-cases the
// stored value before it checks, so "crlf" is accepted as "CRLF".
const QStringList& lineBreakNames() {
    static const QStringList names = {"LF", "CRLF", "CR", "RS", "LFCR", "NL"};
    return names;
}

// Static, so the returned reference stays valid. collect compares the file-name find text with
// this exact text to decide whether both file-name texts are written.
const QString& namesFindPlaceholder() {
    static const QString text = u8("... najdi tohle ...");
    return text;
}

// The file-name tab's controls and their keys; the texts are carried decoded.
constexpr const char* kNameTexts[][2] = {
    {"nazvy_conahradit", "nazvy_souboru_edit1"},
    {"nazvy_cimnahradit", "nazvy_souboru_edit2"},
};
// These check boxes are carried as boolValue text and are compared with boolValue(true) when they
// are put back.
constexpr const char* kNameBoxes[][2] = {
    {"nazvy_jen1", "ns_jen1"},
    {"nazvy_rozlisujvelikost", "ns_velikost"},
    {"nazvy_prepsat", "ns_prepsat"},
};

// Puts the carried file-name settings into the tab's controls.
void putNameSettings(const TForm1& window, const QHash<QString, QString>& carried) {
    // Only keys present in the carried values are put, and a control that cannot be found is
    // skipped without error.
    for (const auto& [key, name] : kNameTexts)
        if (auto* edit = window.findChild<QLineEdit*>(QLatin1String(name)); edit && carried.contains(QLatin1String(key)))
            edit->setText(carried.value(QLatin1String(key)));
    for (const auto& [key, name] : kNameBoxes)
        if (auto* box = window.findChild<QCheckBox*>(QLatin1String(name)); box && carried.contains(QLatin1String(key)))
            box->setChecked(carried.value(QLatin1String(key)) == boolValue(true));
}

// Reads the file-name tab's controls back into the carried values.
void takeNameSettings(const TForm1& window, QHash<QString, QString>& carried) {
    // Every control that is found overwrites its carried value, so a save writes what the tab
    // shows now rather than what was loaded.
    for (const auto& [key, name] : kNameTexts)
        if (auto* edit = window.findChild<QLineEdit*>(QLatin1String(name))) carried[QLatin1String(key)] = edit->text();
    for (const auto& [key, name] : kNameBoxes)
        if (auto* box = window.findChild<QCheckBox*>(QLatin1String(name))) carried[QLatin1String(key)] = boolValue(box->isChecked());
}

// What tools without controls store until they exist: their defaults as a save writes them.
QHash<QString, QString> carriedDefaults() {
    // The occurrences find text is held base64-encoded, that is, already in file form. The
    // file-name texts are held decoded, and collect encodes them at save time.
    return {
        {"upload_mode", "0"},
        {"upload_stop_on_error", boolValue(false)},
        {"vyskyt_text", base64_encode_utf8(namesFindPlaceholder())},
        {"vyskyt_rozlisujvelikost", boolValue(true)},
        {"vyskyt_nacistUTF8", boolValue(false)},
        {"vyskyt_zalomeni", "1"},
        {"vyskyt_oblast_pred", "60"},
        {"vyskyt_oblast_pred_ceho", "0"},
        {"vyskyt_oblast_za", "60"},
        {"vyskyt_oblast_za_ceho", "0"},
        {"vyskyt_oblast_pred_useknout", QString()},
        {"vyskyt_oblast_za_useknout", QString()},
        {"vyskyt_limit", "2000"},
        {"vyskyt_jen1", boolValue(false)},
        {"vyskyt_multiline_mode", boolValue(false)},
        {"vyskyt_zoom", "100"},
        {"nazvy_conahradit", namesFindPlaceholder()}, // decoded; written only when not the placeholder
        {"nazvy_cimnahradit", u8("... a nahraď to tímhle :)")},
        {"nazvy_jen1", boolValue(false)},
        {"nazvy_rozlisujvelikost", boolValue(true)},
        {"nazvy_prepsat", boolValue(false)},
    };
}

// Function-local statics shared by every TSettings. Being static, they can be set before any
// window exists. An empty restarter makes restore fall back to QProcess.
TSettings::Restarter& restarter() {
    static TSettings::Restarter r;
    return r;
}

QStringList& restartArguments() {
    static QStringList arguments;
    return arguments;
}

} // namespace

// Seeding with the defaults means a save before any load still writes every carried key. It also
// matters because applySetting accepts a carried key only when m_carried already contains it.
TSettings::TSettings(TForm1& window) : QObject(&window), m_window(window), m_carried(carriedDefaults()) {}

void TSettings::setRestarter(Restarter r) { restarter() = std::move(r); }

void TSettings::setRestartArguments(const QStringList& arguments) { restartArguments() = arguments; }

void TSettings::loadFirstPass() {
    const settings::ConfigText file = settings::readConfigText(settings::configPath());
    // A missing or unreadable file returns here, so no setting, pending entry or log line is
    // produced.
    if (file.state != settings::ConfigText::State::Read) return;
    const settings::LoadedConfig config = settings::loadConfigLines(file.lines);
    // Settings are applied before the bad-number lines are logged. Each bad line has cost only its
    // own setting.
    applyFirstPass(config);
    // A number that is none costs its line only; say which one once, then go on.
    for (const settings::BadNumberLine& bad : config.badNumbers)
        zapis_log_locale(QStringLiteral("qx.cfg, řádek %1: \"%2\" není celé číslo, nastavení \"%3\" přeskočeno")
                             .arg(bad.lineNumber)
                             .arg(bad.value, bad.key),
                         QStringLiteral("qx.cfg, line %1: \"%2\" is not a whole number, setting \"%3\" skipped")
                             .arg(bad.lineNumber)
                             .arg(bad.value, bad.key),
                         true);
    zapis_log_locale(u8("načteno uložené nastavení"), QStringLiteral("saved settings loaded"), true);
}

void TSettings::applyFirstPass(const settings::LoadedConfig& config) {
    for (const settings::LoadedSetting& setting : config.settings) applySetting(setting);
    // A zoom of zero or below is ignored, and the editor keeps its current zoom.
    if (config.memoZoom && *config.memoZoom > 0) m_window.setEditorZoom(*config.memoZoom);
    // Pending entries are appended rather than replaced, so they accumulate until applySecondPass
    // drains them.
    m_pending += config.pending;
    if (!config.language.isNull()) m_language = config.language;
    // These flags only ever switch on across loads, and the update check can only be switched off
    // here. A later load cannot undo an earlier one.
    m_openBrowser = m_openBrowser || config.openBrowser;
    m_widthRead = m_widthRead || config.widthRead;
    if (config.updateCheckOff) m_updateCheck = false;
}

void TSettings::applySetting(const settings::LoadedSetting& s) {
    TFileListPanel* list = m_window.fileListPanel();
    const QString& key = s.key;
    // The dispatch order matters: the check box table and the action table are tried first, then
    // the named keys, and last the carried values. A key that matches none of these is ignored.
    if (const char* name = controlFor(key, kCheckBoxes, std::size(kCheckBoxes))) {
        if (auto* box = m_window.findChild<QCheckBox*>(QLatin1String(name))) box->setChecked(s.flag);
    } else if (const char* item = controlFor(key, kActions, std::size(kActions))) {
        if (auto* action = m_window.findChild<QAction*>(QLatin1String(item))) action->setChecked(s.flag);
    } else if (key == QLatin1String("maska")) {
        list->setMask(s.value);
    } else if (key == QLatin1String("adresar")) {
        // The folder is applied only when it exists as a directory. A trailing slash is added, so
        // "C:/data" becomes "C:/data/".
        if (!s.value.isEmpty() && QFileInfo(s.value).isDir()) {
            QString folder = s.value;
            if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
            list->setBrowserFolder(folder);
        }
    } else if (key == QLatin1String("zobrazKodovani")) {
        list->setEncodingDisplay(true);
    } else if (key == QLatin1String("notepad")) {
        // A relative path is resolved against the program's folder.
        setConfiguredEditor(settings::Relative_path_to_absolute(s.value, QCoreApplication::applicationDirPath()));
    } else if (key == QLatin1String("kodovani_in") || key == QLatin1String("kodovani_out")) {
        // "kodovani_in" selects the combo box "combo_kodovani_in", and "kodovani_out" selects the
        // combo box "kodovani".
        auto* combo = m_window.findChild<QComboBox*>(key == QLatin1String("kodovani_in") ? QStringLiteral("combo_kodovani_in")
                                                                                         : QStringLiteral("kodovani"));
        // An index the choice does not have would leave it without a selection; it is ignored.
        if (combo != nullptr && s.number >= 0 && s.number < combo->count()) combo->setCurrentIndex(s.number);
    } else if (key == QLatin1String("menic_znaku")) {
        if (auto* from = m_window.findChild<QLineEdit*>(QStringLiteral("menicznaku_edit1"))) from->setText(s.value);
        if (auto* to = m_window.findChild<QLineEdit*>(QStringLiteral("menicznaku_edit2"))) to->setText(s.second);
    } else if (key == QLatin1String("conahradit")) {
        // One key holds both editors as base64 styled text. The value goes to the find editor and
        // the second part goes to the replace editor.
        m_window.memo1()->setStyledText(base64ToStyledText(s.value));
        m_window.memo2()->setStyledText(base64ToStyledText(s.second));
    } else if (key == QLatin1String("specdef")) {
        m_window.setSpecialColour(settings::colourFromText(s.value));
    } else if (key == QLatin1String("conahradit_br") || key == QLatin1String("cimnahradit_br")) {
        // Only the names the editors know; anything else would leave the run without a line break.
        const QString name = s.value.toUpper();
        auto* label = m_window.findChild<QLabel*>(key == QLatin1String("conahradit_br") ? QStringLiteral("memo1_breakline")
                                                                                        : QStringLiteral("memo2_breakline"));
        if (label != nullptr && lineBreakNames().contains(name)) label->setText(name);
    } else if (key == QLatin1String("WIDTH") || key == QLatin1String("HEIGHT")) {
        // A window larger than the whole desktop cannot be painted (a mistyped size would leave
        // it blank and eat memory), so the stored size is bounded by the desktop.
        QSize outer = m_window.outerSize();
        (key == QLatin1String("WIDTH") ? outer.rwidth() : outer.rheight()) = std::clamp(s.number, 0, kMaxWindowCoordinate);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            outer = outer.boundedTo(screen->availableVirtualGeometry().size());
        m_window.resizeOuter(outer.width(), outer.height());
    } else if (key == QLatin1String("TOP") || key == QLatin1String("LEFT")) {
        const QPoint at = m_window.pos();
        // Only the named axis moves. For example, LEFT=-250000 becomes -100000, and the y position
        // stays where it is.
        const int n = std::clamp(s.number, -kMaxWindowCoordinate, kMaxWindowCoordinate);
        m_window.move(key == QLatin1String("LEFT") ? n : at.x(), key == QLatin1String("TOP") ? n : at.y());
    } else if (key == QLatin1String("whatToSave")) {
        // Starts from the current ticks of the ulozitN items, so applyWhatToSave changes only what
        // its text names.
        settings::SaveGroups groups = saveGroups();
        settings::applyWhatToSave(s.value, groups);
        setSaveGroups(groups);
    } else if (m_carried.contains(key)) {
        // Tools without controls yet keep the value as a save writes it.
        const settings::SettingKey* known = settings::findSettingKey(key);
        // A carried key that the key table does not know is left at its current value.
        if (known == nullptr) return;
        switch (known->form) {
        case settings::ValueForm::Bool:
        case settings::ValueForm::BoolTrueOnly:
        case settings::ValueForm::BoolFalseOnly:
            m_carried[key] = boolValue(s.flag);
            break;
        case settings::ValueForm::Base64:
            // File-name texts stay decoded because collect encodes them. Other base64 values are
            // encoded again, so the carried copy stays in file form.
            m_carried[key] = key.startsWith(QLatin1String("nazvy_")) ? s.value : base64_encode_utf8(s.value);
            break;
        default:
            m_carried[key] = s.value;
        }
        // The whole file-name tab is refreshed after each nazvy_ key. An occurrences key is pushed
        // to its panel on its own.
        if (key.startsWith(QLatin1String("nazvy_"))) putNameSettings(m_window, m_carried);
        if (key.startsWith(QLatin1String("vyskyt_")) && m_window.occurrencesPanel())
            m_window.occurrencesPanel()->putSettings({{key, m_carried.value(key)}});
    }
}

void TSettings::applySecondPass() {
    // Exchanging empties m_pending, so a second call has nothing to apply twice. The pending
    // entries are applied before the panels read the carried values, so the panels see the updated
    // values.
    const QList<settings::PendingSetting> pending = std::exchange(m_pending, {});
    for (const settings::PendingSetting& p : pending) applyPending(p);
    if (TOccurrencesPanel* occurrences = m_window.occurrencesPanel()) {
        QHash<QString, QString> values;
        for (const settings::PendingSetting& p : pending)
            if (p.key.startsWith(QLatin1String("vyskyt_")) && m_carried.contains(p.key)) values.insert(p.key, m_carried.value(p.key));
        occurrences->putSettings(values);
    }
    if (TUploadTool* upload = m_window.uploadTool()) upload->putSettings(m_carried);
    // This only switches from Czech to English. A stored "cs" while English is active changes
    // nothing.
    if (m_language == QLatin1String("en") && !englishActive()) m_window.langToClick();
    if (m_openBrowser) m_window.fileListPanel()->openBrowser();
}

void TSettings::applyPending(const settings::PendingSetting& p) {
    const settings::SettingKey* known = settings::findSettingKey(p.key);
    // These special keys are handled before the key table is consulted, so they work even when the
    // table does not know them.
    if (p.key == QLatin1String("logovat")) {
        // Only "false", in any letter case, unticks logging. Any other value leaves the box as it
        // is.
        if (p.value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            if (auto* box = m_window.findChild<QCheckBox*>(QStringLiteral("chck_logovat"))) box->setChecked(false);
        return;
    }
    if (p.key == QLatin1String("viewfilezoom")) {
        if (const auto n = settings::pendingNumber(p)) textViewer()->setZoom(*n);
        return;
    }
    if (p.key.startsWith(QLatin1String("winscp_"))) {
        // When the upload tool does not exist, the stored winscp_ value is dropped.
        if (TUploadTool* upload = m_window.uploadTool()) upload->applyStored(p.key, p.value);
        return;
    }
    // Unlike applySetting, any key the table knows is stored under its table name, whether or not
    // it was carried before.
    if (known == nullptr) return;
    switch (known->form) {
    case settings::ValueForm::Bool:
        // A value other than true or false, in any letter case, keeps the previous carried value.
        if (p.value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            m_carried[known->name] = boolValue(true);
        else if (p.value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            m_carried[known->name] = boolValue(false);
        break;
    case settings::ValueForm::Int:
        // When pendingNumber gives no number, the carried value stays. Otherwise the number is
        // written back in plain decimal.
        if (const auto n = settings::pendingNumber(p)) m_carried[known->name] = QString::number(*n);
        break;
    case settings::ValueForm::Base64:
        m_carried[known->name] = base64_encode_utf8(p.value);
        break;
    default:
        m_carried[known->name] = p.value;
    }
}

settings::SaveGroups TSettings::saveGroups() const {
    settings::SaveGroups groups{};
    // Group n maps to the action "ulozitN" at index n-1. A missing action counts as ticked, so its
    // group is saved.
    for (int n = 1; n <= settings::kSaveGroupCount; ++n) {
        auto* item = m_window.findChild<QAction*>(QStringLiteral("ulozit%1").arg(n));
        groups[size_t(n - 1)] = item == nullptr || item->isChecked();
    }
    return groups;
}

void TSettings::setSaveGroups(const settings::SaveGroups& groups) {
    for (int n = 1; n <= settings::kSaveGroupCount; ++n)
        if (auto* item = m_window.findChild<QAction*>(QStringLiteral("ulozit%1").arg(n)))
            item->setChecked(groups[size_t(n - 1)]);
}

settings::SaveValues TSettings::collect() const {
    settings::SaveValues save;
    save.groups = saveGroups();
    QHash<QString, QString>& v = save.values;
    // The carried values are copied so that collect can stay const. The tools then overwrite the
    // copy with their live values, and the window's own keys written below override any carried
    // key with the same name.
    QHash<QString, QString> carried = m_carried;
    takeNameSettings(m_window, carried);
    if (const TOccurrencesPanel* occurrences = m_window.occurrencesPanel()) occurrences->takeSettings(carried);
    if (const TUploadTool* upload = m_window.uploadTool()) upload->takeSettings(carried);
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) v.insert(it.key(), it.value());
    // The file-name tool's texts go only when its find text is not the placeholder.
    if (carried.value(QStringLiteral("nazvy_conahradit")) == namesFindPlaceholder()) {
        v.remove(QStringLiteral("nazvy_conahradit"));
        v.remove(QStringLiteral("nazvy_cimnahradit"));
    } else {
        // Both texts are encoded here because m_carried holds them decoded.
        for (const char* key : {"nazvy_conahradit", "nazvy_cimnahradit"})
            v[QLatin1String(key)] = base64_encode_utf8(carried.value(QLatin1String(key)));
    }

    TFileListPanel* list = m_window.fileListPanel();
    v[QStringLiteral("lang")] = englishActive() ? QStringLiteral("en") : QStringLiteral("cs");
    for (const auto& [key, name] : kCheckBoxes)
        if (auto* box = m_window.findChild<QCheckBox*>(QLatin1String(name))) v[QLatin1String(key)] = boolValue(box->isChecked());
    for (const auto& [key, name] : kActions)
        if (auto* item = m_window.findChild<QAction*>(QLatin1String(name))) v[QLatin1String(key)] = boolValue(item->isChecked());
    v[QStringLiteral("maska")] = list->mask();
    v[QStringLiteral("adresar")] = list->browserFolder();
    v[QStringLiteral("panelLoad")] = boolValue(list->browserOpen());
    v[QStringLiteral("zobrazKodovani")] = boolValue(list->encodingDisplay());
    v[QStringLiteral("notepad")] = configuredEditor();
    if (auto* in = m_window.findChild<QComboBox*>(QStringLiteral("combo_kodovani_in")))
        v[QStringLiteral("kodovani_in")] = QString::number(in->currentIndex());
    if (auto* out = m_window.findChild<QComboBox*>(QStringLiteral("kodovani")))
        v[QStringLiteral("kodovani_out")] = QString::number(out->currentIndex());
    if (auto* log = m_window.findChild<QCheckBox*>(QStringLiteral("chck_logovat")))
        v[QStringLiteral("logovat")] = boolValue(log->isChecked());

    auto* from = m_window.findChild<QLineEdit*>(QStringLiteral("menicznaku_edit1"));
    auto* to = m_window.findChild<QLineEdit*>(QStringLiteral("menicznaku_edit2"));
    // Both edits must exist. Each half is base64 on its own, and base64 never contains a comma, so
    // the comma separates the two halves without ambiguity.
    if (from != nullptr && to != nullptr)
        v[QStringLiteral("menic_znaku")] = base64_encode_utf8(from->text()) + QLatin1Char(',') + base64_encode_utf8(to->text());
    // When both editors are empty the key is not written at all.
    if (!m_window.memo1()->document()->isEmpty() || !m_window.memo2()->document()->isEmpty())
        v[QStringLiteral("conahradit")] =
            richedit2base64(m_window.memo1()->styledText()) + QLatin1Char(',') + richedit2base64(m_window.memo2()->styledText());
    // Written only when a special colour is set.
    if (const auto colour = m_window.specialColour()) v[QStringLiteral("specdef")] = settings::colourToText(*colour);
    if (auto* label = m_window.findChild<QLabel*>(QStringLiteral("memo1_breakline"))) v[QStringLiteral("conahradit_br")] = label->text();
    if (auto* label = m_window.findChild<QLabel*>(QStringLiteral("memo2_breakline"))) v[QStringLiteral("cimnahradit_br")] = label->text();

    const QSize outer = m_window.outerSize();
    v[QStringLiteral("WIDTH")] = QString::number(outer.width());
    v[QStringLiteral("HEIGHT")] = QString::number(outer.height());
    v[QStringLiteral("TOP")] = QString::number(m_window.pos().y());
    v[QStringLiteral("LEFT")] = QString::number(m_window.pos().x());
    v[QStringLiteral("memozoom")] = QString::number(m_window.editorZoom());
    v[QStringLiteral("viewfilezoom")] = QString::number(textViewer()->zoom());
    v[QStringLiteral("update_check")] = boolValue(m_updateCheck);
    return save;
}

void TSettings::save() {
    const QString path = settings::configPath();
    zapis_log_locale(u8("ukládám nastavení (") + printable(path) + QStringLiteral(")..."),
                     QStringLiteral("saving settings (") + printable(path) + QStringLiteral(")..."), true);
    QString reason;
    // On failure the reason is logged when there is one, and an error dialog is shown. The Czech
    // text adds a hint about access rights.
    if (!settings::saveConfig(path, collect(), &reason)) {
        const QString text = englishActive() ? QStringLiteral("Failed to save ") + path
                                             : QStringLiteral("Nepovedlo se uložit ") + path +
                                                   u8(" (asi nemáte dostatečná práva)");
        if (!reason.isEmpty()) zapis_log(reason, true);
        MyDialog(QStringLiteral("Quorvex"), text, 0, {QStringLiteral("OK")}, DlgType::Error, mbOK, &m_window);
        return;
    }
    zapis_log_locale(u8("nastavení uloženo"), QStringLiteral("settings saved"), true);
    // The file now exists, so the file list's load button is refreshed.
    m_window.fileListPanel()->updateLoadButton();
}

void TSettings::edit() { OpenInEditor(settings::configPath()); }

void TSettings::restore() {
    const bool en = englishActive();
    const int keep = en ? MyDialog(QStringLiteral("Restore settings"), QStringLiteral("Do you want to keep a history of tasks?"),
                                   0, {QStringLiteral("Keep"), QStringLiteral("Remove"), QStringLiteral("Abort")},
                                   DlgType::Confirmation, mbYes | mbNo | mbCancel, &m_window)
                        : MyDialog(u8("Obnovit nastavení"), u8("Chcete zachovat historii úkonů?"), 0,
                                   {u8("Zachovat"), u8("Smazat"), u8("Přerušit")}, DlgType::Confirmation,
                                   mbYes | mbNo | mbCancel, &m_window);
    // Answer 1 keeps the history and answer 2 deletes the file. Any other answer, including Abort,
    // does nothing.
    if (keep != 1 && keep != 2) return;
    zapis_log_locale(u8("obnovuji nastavení..."), QStringLiteral("restoring settings..."), true);
    const QString path = settings::configPath();
    bool done = true;
    // When deleting, a file that does not exist leaves done true, since there is nothing to
    // remove.
    if (keep == 1) {
        done = settings::restoreKeepingHistory(path);
    } else if (QFileInfo::exists(path)) {
        // Not in the middle of another copy's rewrite.
        const settings::ConfigLock lock(path);
        // A lock that cannot be taken counts as a failure, and the file stays in place.
        done = lock.isLocked() && QFile::remove(path);
    }
    if (!done) {
        zapis_log_locale(u8(" nepodařilo se, ") + printable(path) + u8(" zůstal beze změny"),
                         QStringLiteral(" failed, ") + printable(path) + QStringLiteral(" was left unchanged"), false);
        return;
    }
    zapis_log(QStringLiteral(" ok"), false);

    const int restart =
        en ? MyDialog(QStringLiteral("Settings restored"),
                      QStringLiteral("Do you want to restart the app for the change to take effect?"), 0,
                      {QStringLiteral("Yes"), QStringLiteral("No")}, DlgType::Confirmation, mbYes | mbNo, &m_window)
           : MyDialog(u8("Nastavení obnoveno"), u8("Chcete restartovat aplikaci, aby se změna projevila?"), 0,
                      {u8("Ano"), u8("Ne")}, DlgType::Confirmation, mbYes | mbNo, &m_window);
    // Any answer other than Yes keeps the program running with the settings already in memory.
    if (restart != 1) return;
    zapis_log_locale(u8("restartuji aplikaci..."), QStringLiteral("application is restarted..."), true);
    // A restarter that has been set replaces the default restart, which starts a detached copy
    // with the stored arguments and then quits this one.
    if (restarter()) {
        restarter()();
        return;
    }
    QProcess::startDetached(QCoreApplication::applicationFilePath(), restartArguments());
    QCoreApplication::quit();
}

} // namespace quorvex::ui
