#pragma once

#include "code_page.h"
#include "file_result.h"
#include "parsed_table.h"
#include "piece_source.h"
#include "tab_cut.h"
#include "table_budget.h"
#include "text_codec.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace gildrake
{

// At most this many bytes of a file's start tell whether it is UTF-16 without a BOM.
inline constexpr qsizetype Utf16Sample = 1024;

// What the start of a file says of UTF-16: its BOM, or every other byte of its first
// Utf16Sample NUL and the others none, as ASCII text in UTF-16 reads (a few stray NULs in a
// table are not that).
enum class Utf16Mark { None, Le, Be, WithoutBom };
Utf16Mark utf16Mark(const char* data, qsizetype size);

// A table without a BOM reads as UTF-8 when its non-ASCII bytes are all UTF-8, or when they
// hold at least MinUtf8Sequences well-formed sequences and at least MinUtf8Percent % of them
// lie inside one: a few bytes typed in another page, kept as they are, leave a UTF-8 table
// UTF-8. The writer refuses a table that this would read back in another encoding.
inline constexpr qint64 MinUtf8Sequences = 4;
inline constexpr qint64 MinUtf8Percent = 90;
bool readsAsUtf8(const codec::Utf8Count& count);

// Cuts bytes into a table. A UTF-16 BOM decides the page; else a given page is used as it is;
// else UTF-8 when there is a BOM or readsAsUtf8() holds of the bytes, else the page detected
// from the non-ASCII fields. UTF-16 without a BOM, and malformed UTF-16, are refused.
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page = std::nullopt);
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page, CutPath path);
// The same from a file, with the checks of its path, size and shape before it is read whole.
ReadTable readTableFile(const QString& path, std::optional<CodePage> page = std::nullopt);
// Why a load failed when memory ran out holding the table; the readers say it, never throw it.
FileResult readingOutOfMemory();

} // namespace gildrake
