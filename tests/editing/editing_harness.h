#pragma once

#include "editing/construction.h"
#include "editing/main_parts.h"
#include "editing/panel.h"
#include "support/scripted_dialogs.h"
#include "support/table_compare.h"
#include "tables/grid.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace gildrake::testing
{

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

// A main window whose questions and pointer are scripted, with files in a temporary folder.
struct Editing {
    ScriptedDialogs dialogs;
    RecordingPointer pointer;
    QTemporaryDir temp;
    std::unique_ptr<MainWindow> window;

    Editing()
    {
        dialogs.pointer = &pointer;
        window = std::make_unique<MainWindow>(&dialogs, &pointer);
        window->Form_Load(); // as on the first show: the list starts empty
        parts().workFolder.path = temp.path();
    }
    MainParts& parts() { return window->parts(); }

    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp.filePath(name);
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

    bool panelShown() { return !parts().fraRESS->isHidden(); }
    bool plusOn() { return parts().cmdPlus->isEnabled(); }
    bool minusOn() { return parts().cmdMoins->isEnabled(); }
};

} // namespace gildrake::testing
