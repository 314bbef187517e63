#pragma once

#include "byte_sink.h"
#include "file_result.h"

#include <QByteArray>

namespace gildrake
{

class Grid;
class StoredTable;

// The bytes of a table, written so that they read back cell for cell: in the line-end form
// the table was read in (CR LF, the game's own form, when an LF form cannot hold a cell), in
// its code page, with its BOM and its final line end as read. Refused, with the cell and the
// reason, when no form can hold the table.
FileResult writeTable(const StoredTable& table, QByteArray* out);
// The same bytes handed to a sink, PieceSize (1 MiB) at most at a time, the unedited stretches
// of the table's file as views of its bytes where its form is the file's. Memory the writing
// lacks is a failure of its own, never an exception.
FileResult writeTable(const StoredTable& table, ByteSink& sink);

// The bytes a save of the grid writes (writeTable() of its stored table).
FileResult tableBytes(const Grid& grid, QByteArray* out);

} // namespace gildrake
