/*
 * Tests the command-line helpers: resolving a relative tool path against the program folder,
 * splitting an argument at its first colon, picking the configuration folder from -cfgpath
 * arguments, and naming the file a self-update moves the running program aside to. Each test
 * compares fixed inputs with expected outputs, so the tables state the rules case by case.
 */
#include "settings/CommandLine.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quorvex::settings;

TEST(RelativePath, StepUpIsResolvedAgainstTheProgramFolder) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The second argument is the folder the path is resolved against. With /x/prog, one step up
    // gives /x, so ..\\tools\\editor becomes /x/tools/editor, and two steps up give /editor.
    // Either slash and an optional leading backslash are accepted. Absolute, bare, dot-relative,
    // ..editor and empty paths come back unchanged.
    const Case cases[] = {
        {"..\\tools\\editor", "/x/tools/editor"},
        {"../tools/editor", "/x/tools/editor"},
        {"\\..\\tools\\editor", "/x/tools/editor"},
        {"..\\..\\editor", "/editor"},
        {"/usr/bin/gedit", "/usr/bin/gedit"},
        {"gedit", "gedit"},
        {"./editor", "./editor"},
        {"..editor", "..editor"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Relative_path_to_absolute(QString::fromUtf8(c.path), "/x/prog"), QString::fromUtf8(c.expected))
            << c.path;
}

TEST(CommandLine, ArgumentsSplitAtTheFirstColon) {
    // The name is lower-cased, but the value keeps its case and every later colon. hasValue tells
    // a trailing colon with an empty value apart from an argument that has no colon at all.
    const Argument replace = parseArgument("-REPLACE:Abc:d");
    EXPECT_EQ(replace.name, "-replace");
    EXPECT_EQ(replace.value, "Abc:d");
    EXPECT_TRUE(replace.hasValue);
    const Argument empty = parseArgument("-replacewith:");
    EXPECT_TRUE(empty.hasValue);
    EXPECT_TRUE(empty.value.isEmpty());
    const Argument bare = parseArgument("-writelog");
    EXPECT_FALSE(bare.hasValue);
}

TEST(CommandLine, CfgPathRules) {
    quorvex::test::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
    // prog is the folder that relative -cfgpath values resolve against; data sits beside it, so
    // ..\\data reaches data.
    const QString prog = dir.file("prog");
    const QString data = dir.file("data");
    struct Case {
        QStringList args;
        std::optional<QString> expected;
    };
    // Only the first argument whose lower-cased name begins with -cfgpath is used. If its folder
    // is missing or it has no value, the result is nullopt even when a later argument names a
    // valid folder.
    const Case cases[] = {
        {{"-cfgpath:" + data}, data},
        {{"-cfgpath:" + data + "/"}, data},                            // one trailing separator
        {{"-CFGPATH:" + data}, data},                                  // any letter case
        {{"-cfgpath:" + dir.file("missing")}, std::nullopt},           // the default stays
        {{"-cfgpath:" + data, "-cfgpath:" + dir.file("other")}, data}, // the first one counts
        {{"-cfgpath:" + dir.file("missing"), "-cfgpath:" + data}, std::nullopt},
        {{"-cfgpath", "-cfgpath:" + data}, std::nullopt},              // the first one ends the search
        {{"-loadfiles", "-cfgpathx:" + data}, data},                   // the name only has to begin so
        {{"-cfgpath:..\\data"}, data},                                 // against the program's folder
        {{"-cfgpath:../data/"}, data},
        {{"-close"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cfgPathFolder(c.args, prog), c.expected) << c.args.join(' ').toStdString();
}

TEST(CommandLine, SelfUpdateAsideFileNeverNamesTheProgramItself) {
    // On a path with an extension, only the extension is replaced. A path without one gets .delete
    // appended. Either way the result differs from the program's own path.
    EXPECT_EQ(selfUpdateAsideFile("C:\\x\\Quorvex.EXE"), "C:\\x\\Quorvex.delete");
    EXPECT_EQ(selfUpdateAsideFile("/opt/quorvex/quorvex"), "/opt/quorvex/quorvex.delete");
}
