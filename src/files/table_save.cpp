#include "table_save.h"

#include "tables/grid.h"
#include "tables/stored_table.h"
#include "tables/tab_file_writer.h"

namespace gildrake
{

FileResult saveTable(const Grid& grid, const QString& path, Overwrite overwrite)
{
    const StoredTable& table = grid.stored();
    // An unedited table is its file again, and an edited one seldom much longer.
    return commitFile(
        path, [&table](ByteSink& sink) { return writeTable(table, sink); }, overwrite,
        table.fileBytes().size());
}

} // namespace gildrake
