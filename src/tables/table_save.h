#pragma once

#include "file_commit.h"
#include "file_result.h"

#include <QByteArray>
#include <QString>

namespace gildrake
{

class Grid;

// Writes a grid's table in the line-end form it was read in (writeTable()); ok only once the
// file is in place. An earlier file of that name stays whole on failure.
FileResult saveTable(const Grid& grid, const QString& path,
                     Overwrite overwrite = Overwrite::Allowed);

// The bytes saveTable() would write; refused when the table cannot be written so that it reads
// back cell for cell.
FileResult tableBytes(const Grid& grid, QByteArray* out);

} // namespace gildrake
