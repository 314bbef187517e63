#pragma once

#include "file_commit.h"
#include "file_result.h"

#include <QByteArray>
#include <QString>

namespace gildrake
{

class Grid;

// The bytes of a table, written so that they read back cell for cell: in the line-end form
// the table was read in (CR LF, the game's own form, when an LF form cannot hold a cell), in
// its code page, with its BOM and its final line end as read. Refused, with the cell and the
// reason, when no form can hold the table.
FileResult writeTable(const Grid& grid, QByteArray* out);

// writeTable() through commitFile(): ok only once the file is in place, and an earlier file
// of that name stays whole on failure.
FileResult saveTable(const Grid& grid, const QString& path,
                     Overwrite overwrite = Overwrite::Allowed);

} // namespace gildrake
