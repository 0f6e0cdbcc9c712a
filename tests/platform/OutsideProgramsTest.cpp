#include "platform/OutsidePrograms.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quorvex::platform;
using quorvex::test::EnvScope;
using quorvex::test::TempDir;

namespace {

// A desktop of our own: XDG folders, a PATH with two fake programs and no xdg-mime, so that the
// lookup reads only what the test wrote.
class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"bin", "config", "etc", "data/applications", "sys/applications", "opt/My Editor"})
            ASSERT_TRUE(QDir().mkpath(tmp.file(QLatin1String(folder))));
        fakeEdit = program("bin/fakeedit");
        spacedEdit = program("opt/My Editor/edit");
        setEnv("XDG_CONFIG_HOME", tmp.file("config"));
        setEnv("XDG_CONFIG_DIRS", tmp.file("etc"));
        setEnv("XDG_DATA_HOME", tmp.file("data"));
        // The system's folder stays on the list for the mime database only (it has no editors).
        setEnv("XDG_DATA_DIRS", tmp.file("sys") + QStringLiteral(":/usr/share"));
        setEnv("XDG_CURRENT_DESKTOP", QString());
        setEnv("PATH", tmp.file("bin"));
    }

    QString program(const char* relative) {
        const QString path = tmp.write(QLatin1String(relative), "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    void desktopFile(const char* folder, const char* id, const QByteArray& exec) {
        tmp.write(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(id),
                  "[Desktop Entry]\nType=Application\nName=X\nExec=" + exec + "\n");
    }

    void setEnv(const char* name, const QString& value) {
        m_values.push_back(std::make_unique<QByteArray>(QFile::encodeName(value)));
        m_env.push_back(std::make_unique<EnvScope>(name, m_values.back()->constData()));
    }

    TempDir tmp;
    QString fakeEdit;
    QString spacedEdit;

private:
    std::vector<std::unique_ptr<QByteArray>> m_values;
    std::vector<std::unique_ptr<EnvScope>> m_env;
};

} // namespace

TEST_F(FakeDesktop, ExecLineNamesTheProgram) {
    const struct {
        QByteArray exec;
        QString expected;
    } cases[] = {
        {"fakeedit %U", fakeEdit},                                   // bare name through PATH, field code dropped
        {"\"" + spacedEdit.toUtf8() + "\" --new %f", spacedEdit},    // quoted path with a blank
        {"env LANG=C GDK_BACKEND=x11 fakeedit %F", fakeEdit},        // started through env
        {"nosuchprogram %f", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) {
        desktopFile("data/applications", "probe.desktop", c.exec);
        EXPECT_EQ(programOfDesktopFile(QStringLiteral("probe.desktop")), c.expected) << c.exec.constData();
    }
    EXPECT_EQ(programOfDesktopFile(QStringLiteral("missing.desktop")), QString());
}

TEST_F(FakeDesktop, DefaultApplicationFollowsTheMimeappsOrder) {
    desktopFile("sys/applications", "sysedit.desktop", "fakeedit");
    desktopFile("data/applications", "useredit.desktop", "fakeedit");
    tmp.write("sys/applications/mimeinfo.cache", "[MIME Cache]\ntext/x-one=sysedit.desktop;\ntext/x-two=sysedit.desktop;\n");
    tmp.write("etc/mimeapps.list", "[Default Applications]\ntext/x-two=useredit.desktop\n");
    // The user's list first; an entry that is not installed is passed over.
    tmp.write("config/mimeapps.list",
              "[Added Associations]\ntext/x-three=useredit.desktop;\n"
              "[Default Applications]\ntext/x-one=gone.desktop;useredit.desktop;\n");
    EXPECT_EQ(defaultDesktopFileFor(QStringLiteral("text/x-one")), QStringLiteral("useredit.desktop"));
    EXPECT_EQ(defaultDesktopFileFor(QStringLiteral("text/x-two")), QStringLiteral("useredit.desktop"));
    EXPECT_EQ(defaultDesktopFileFor(QStringLiteral("text/x-three")), QStringLiteral("useredit.desktop"));
    EXPECT_EQ(defaultDesktopFileFor(QStringLiteral("text/x-four")), QString());
}

TEST_F(FakeDesktop, AssociatedProgramOfAFile) {
    desktopFile("data/applications", "phpedit.desktop", "fakeedit %f");
    tmp.write("config/mimeapps.list", "[Default Applications]\napplication/x-php=phpedit.desktop\n");
    const QString php = tmp.write("page.php", "");
    EXPECT_EQ(associatedProgram(php), fakeEdit);
    // No association at all, or nothing to look up: empty.
    EXPECT_EQ(associatedProgram(tmp.write("data.qxnone", QByteArray("\x00\x01\x02", 3))), QString());
    EXPECT_EQ(associatedProgram(QString()), QString());
}

TEST_F(FakeDesktop, DefaultEditorIsAnInstalledEditorElseXdgOpen) {
    const QString xdgOpen = program("bin/xdg-open");
    QString expected;
    for (const char* editor : {"gnome-text-editor", "gedit", "kate", "mousepad", "xed", "pluma", "featherpad"}) {
        const QString path = QStringLiteral("/usr/bin/") + QLatin1String(editor);
        if (QFileInfo(path).isFile()) {
            expected = path;
            break;
        }
    }
    EXPECT_EQ(defaultEditorProgram(), expected.isEmpty() ? xdgOpen : expected);
}

TEST_F(FakeDesktop, ResolveAndStartAProgram) {
    EXPECT_EQ(resolveProgram(QStringLiteral("fakeedit")), fakeEdit);
    EXPECT_EQ(resolveProgram(spacedEdit), spacedEdit);
    EXPECT_EQ(resolveProgram(tmp.file("bin/none")), QString());
    EXPECT_EQ(resolveProgram(QStringLiteral("  ")), QString());

    QStringList seen;
    setProgramStarter([&](const QString& program, const QStringList& args) {
        seen << program << args;
        return false; // as if no file manager answered
    });
    ASSERT_TRUE(QDir().mkpath(tmp.file("some folder")));
    const QString file = tmp.write("some folder/a b,c.txt", "x");
    program("bin/dbus-send");
    program("bin/xdg-open");
    showInFileManager(file);
    setProgramStarter({});
    // The file manager is asked for the file; when it does not answer, the folder is opened.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first(), tmp.file("bin/dbus-send"));
    EXPECT_TRUE(seen.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
    // One URI: encoded blanks, and no comma (dbus-send would split the array there).
    EXPECT_TRUE(seen.contains(QStringLiteral("array:string:file://") + tmp.path() + QStringLiteral("/some%20folder/a%20b%2Cc.txt")))
        << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen.mid(seen.size() - 2), (QStringList{tmp.file("bin/xdg-open"), QFileInfo(file).absolutePath()}));
}
