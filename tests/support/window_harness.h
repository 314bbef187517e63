#pragma once

#include "editing/construction.h"
#include "editing/main_parts.h"
#include "editing/panel.h"
#include "files/work_file_name.h"
#include "support/scripted_dialogs.h"
#include "support/table_compare.h"
#include "tables/grid.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace gildrake::testing
{

// A file of tests/fixtures, by its path there.
inline QString fixturePath(const QString& name)
{
    return QStringLiteral(GILDRAKE_FIXTURES "/") + name;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line of a table, fields separated by tabs.
using Line = QStringList;

// A small trait table: a first line, a header whose second "1" lies in field 4 (so the
// anchor column is 4), and the artifact lines given. Columns: name, gold, four slots, class,
// description.
inline QList<Line> traitTable(const QList<Line>& artifacts)
{
    QList<Line> lines{
        {"Artraits", "", "", "", "", "", "", ""},
        {"Nom", "Or", "Tete1", "Cou", "Main1", "Main2", "Classe", "Description"},
    };
    lines += artifacts;
    return lines;
}

// What a line of namedLines() holds: a gold of its own and a pattern of ticks that differs
// from line to line.
inline QString goldOf(int line)
{
    return QString::number(line * 100);
}
inline bool loadedTick(int line, int slot)
{
    return (line + slot) % 3 == 0;
}

// The slot boxes the panel shows for a line of namedLines() as loaded, "1" ticked.
inline QStringList loadedBoxes(int line)
{
    QStringList boxes;
    for (int j = 1; j <= 4; ++j)
        boxes << (loadedTick(line, j) ? "1" : "0");
    return boxes;
}

// A trait table of one line per name, with goldOf() and loadedTick() in its four slots.
inline QList<Line> namedLines(const QStringList& names)
{
    QList<Line> lines;
    for (int r = 1; r <= names.size(); ++r) {
        Line l{names.at(r - 1), goldOf(r)};
        for (int j = 1; j <= 4; ++j)
            l << (loadedTick(r, j) ? "x" : "");
        l << "A"
          << "d";
        lines << l;
    }
    return traitTable(lines);
}

// The main window, its questions answered and its pointer recorded by a script, its files in
// a temporary folder.
struct WindowHarness {
    enum class Start {
        Loaded,   // as the title window leaves it: the load step run, work files into `folder`
        Designed, // as its constructor leaves it, before the first show, for the designed state
    };

    ScriptedDialogs dialogs;
    RecordingPointer pointer;
    QTemporaryDir temp;
    std::unique_ptr<MainWindow> window;
    QString folder; // where work files go; empty when the window keeps its own choice

    explicit WindowHarness(Start start = Start::Loaded)
    {
        dialogs.pointer = &pointer;
        window = std::make_unique<MainWindow>(&dialogs, &pointer);
        if (start == Start::Designed)
            return;
        window->Form_Load(); // as on the first show: the list starts empty
        // A folder of its own, so that the files a test writes lie outside it.
        folder = temp.filePath(QStringLiteral("programme"));
        QDir().mkpath(folder);
        parts().workFolder = {folder, false};
    }
    MainParts& parts() { return window->parts(); }
    // The slot boxes the panel shows now, "1" ticked.
    QStringList panelBoxes()
    {
        QStringList boxes;
        for (int j = 1; j <= parts().sprValeurs.rowCount(); ++j)
            boxes << parts().sprValeurs.text(j, 1);
        return boxes;
    }

    // A file in the temporary folder, outside the work folder, unless the name is absolute.
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(temp.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // CR LF line ends, as the game writes them; UTF-8 only when asked (else Latin-1 bytes,
    // which the reader takes for Windows-1252).
    QString write(const QString& name, const QList<Line>& lines, bool utf8 = false)
    {
        QStringList joined;
        for (const Line& l : lines)
            joined << l.join(QLatin1Char('\t'));
        const QString text = joined.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        return writeBytes(name, utf8 ? text.toUtf8() : text.toLatin1());
    }
    // A fixture (by its path in tests/fixtures, or any absolute path) copied into the
    // temporary folder under its own file name or the one given.
    QString copy(const QString& source, const QString& as = {})
    {
        const QString from = QDir(QStringLiteral(GILDRAKE_FIXTURES)).filePath(source);
        const QString target = temp.filePath(as.isEmpty() ? QFileInfo(from).fileName() : as);
        QFile::remove(target);
        if (!QFile::copy(from, target))
            qFatal("cannot copy %s", qPrintable(from));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // Puts a fixture straight into the working table, as a construction would.
    void loadWorkingTable(const QString& source, int colRepere = 3)
    {
        const FileResult r = parts().sprCache.load(copy(source));
        if (!r.ok())
            qFatal("cannot load %s: %s", qPrintable(source), qPrintable(r.text));
        parts().iColRepere = colRepere;
    }
    // What a save that succeeded says: it names the folder it wrote in.
    QString savedMessage() const
    {
        return QStringLiteral("Sauvegarde effectuée...\r\nDossier : ") +
               QDir::toNativeSeparators(folder);
    }
    QString workFilePath(const QString& typedName) const
    {
        return folder + QLatin1Char('/') + workFileName(typedName);
    }
    QStringList workFiles() const
    {
        // System lists links that lead nowhere too.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System);
    }

    void construct(const QString& path)
    {
        parts().sFichier = path;
        cmdConstruct_Click(parts());
    }
    // As a user's click on list row r: the view moves the active row, then the event comes.
    void select(int listRow)
    {
        parts().sprCreat.setActiveRow(listRow);
        sprCreat_Click(parts(), 2, listRow);
    }
    // On screen and active: only then do boxes report the focus and clicks give it.
    [[nodiscard]] bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // A player's left click on a cell of a shown grid, scrolled into view first.
    static void clickCell(GridView* view, int row, int col)
    {
        const QModelIndex cell = view->model()->index(row - 1, col - 1);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }
    static void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // "Création du fichier" under a name typed into the name box; the work file's bytes.
    QByteArray saveAs(const QString& typedName)
    {
        parts().txtNewName->clear();
        QTest::keyClicks(parts().txtNewName, typedName);
        press(parts().cmdCreer);
        return readAll(workFilePath(typedName));
    }

    bool panelShown() { return !parts().fraRESS->isHidden(); }
    bool plusOn() { return parts().cmdPlus->isEnabled(); }
    bool minusOn() { return parts().cmdMoins->isEnabled(); }
};

} // namespace gildrake::testing
