#pragma once

#include "tables/cell_changes.h"

#include <QString>
#include <QUndoCommand>
#include <QtGlobal>

#include <optional>

namespace gildrake
{
struct MainParts;

// One "C+", "C-" or AutoMod as the history keeps it: the working table's cells it changed and
// the list marker it set. Pushed once the handler has done its work, so its first redo does
// nothing.
class TableStep : public QUndoCommand
{
public:
    struct Marker {
        int listRow = 0;
        quint32 before = 0;
        quint32 after = 0;
    };

    TableStep(MainParts& parts, const QString& caption, CellChanges cells,
              std::optional<Marker> marker);
    void undo() override;
    void redo() override;
    bool changesCells() const { return !m_cells.isEmpty(); }

private:
    void apply(bool after);

    MainParts& m_parts;
    CellChanges m_cells;
    std::optional<Marker> m_marker;
    bool m_done = true;
};

// Notes what a handler changes in the working table, as it goes, and makes one step of it.
class StepRecorder
{
public:
    explicit StepRecorder(MainParts& parts) : m_parts(parts) {}
    // Before the handler writes the cell.
    void before(int row, int col);
    void marker(int listRow, quint32 after);
    // Pushes the step; true when it changed a cell.
    bool commit(const QString& caption);
    // Memory ran out part way: the cells written so far go back.
    void rollBack();

private:
    MainParts& m_parts;
    CellChanges m_cells;
    std::optional<TableStep::Marker> m_marker;
};

// The caption of a step on one line: "C+ (Épée de la Brume)".
QString lineStepCaption(const MainParts& parts, const QString& button, int listRow);

} // namespace gildrake
