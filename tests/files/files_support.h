#pragma once

#include "editing/main_parts.h"
#include "support/scripted_dialogs.h"
#include "support/table_compare.h"
#include "tables/grid.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace gildrake::testing
{

// The files this folder's tests read; copied into a temporary folder before use.
inline QString dataFile(const QString& name)
{
    return QStringLiteral(GILDRAKE_FILES_DATA "/") + name;
}

// Also notes what sFichier held while the file dialog was open.
struct WatchingDialogs : ScriptedDialogs {
    const QString* watched = nullptr;
    QStringList seenWhileOpen;
    QString openFile(const QString& title, const QString& filter,
                     const QString& startFolder) override
    {
        seenWhileOpen << (watched ? *watched : QString());
        return ScriptedDialogs::openFile(title, filter, startFolder);
    }
};

// A main window answered by a script, with its work files going to a temporary folder.
struct Bench {
    WatchingDialogs dialogs;
    RecordingPointer pointer;
    QTemporaryDir temp;
    std::unique_ptr<MainWindow> window;
    QString folder; // the program's folder for this run

    Bench()
    {
        dialogs.pointer = &pointer;
        window = std::make_unique<MainWindow>(&dialogs, &pointer);
        folder = temp.filePath(QStringLiteral("programme"));
        QDir().mkpath(folder);
        parts().programFolder = folder;
        dialogs.watched = &parts().sFichier;
    }
    MainParts& parts() { return window->parts(); }

    // Copies a data file into the temporary folder (outside the program's folder).
    QString copy(const QString& name, const QString& as = {})
    {
        const QString target = temp.filePath(as.isEmpty() ? name : as);
        QFile::remove(target);
        if (!QFile::copy(dataFile(name), target))
            qFatal("cannot copy %s", qPrintable(name));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // Puts a data file straight into the working table, as a construction would.
    void loadWorkingTable(const QString& name, int colRepere = 3)
    {
        const FileResult r = parts().sprCache.load(copy(name));
        if (!r.ok())
            qFatal("cannot load %s: %s", qPrintable(name), qPrintable(r.text));
        parts().iColRepere = colRepere;
    }
    QStringList workFiles() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace gildrake::testing
