/*
 * Hands a grid's stored table to the file commit or the byte writer and returns their FileResult
 * unchanged.
 */
#include "table_save.h"

#include "grid.h"
#include "tab_file_writer.h"

namespace gildrake
{

FileResult saveTable(const Grid& grid, const QString& path, Overwrite overwrite)
{
    return commitTable(grid.stored(), path, overwrite);
}

FileResult tableBytes(const Grid& grid, QByteArray* out)
{
    return writeTable(grid.stored(), out);
}

} // namespace gildrake
