#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include "support/QtPrinters.h"
#include <gtest/gtest.h>

namespace quorvex::test {

// A temporary folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(m_dir.isValid()) << "cannot create a temporary folder"; }

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Writes bytes to a new file in the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString p = file(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
        EXPECT_EQ(f.write(bytes), bytes.size());
        return p;
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quorvex::test
