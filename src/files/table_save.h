#pragma once

#include "file_commit.h"

#include "tables/file_result.h"

#include <QString>

namespace gildrake
{

class Grid;

// Writes a grid's table in the line-end form it was read in (writeTable()) through
// commitFile(), in pieces; ok only once the file is in place. An earlier file of that name
// stays whole on failure.
FileResult saveTable(const Grid& grid, const QString& path,
                     Overwrite overwrite = Overwrite::Allowed);

} // namespace gildrake
