/*
 * Builds game archives in memory, both well-formed ones and ones damaged at a known place.
 * lodArchive writes the header, the entry table and the data, and the offsets in lod let putLe32
 * change a single field afterwards. badArchives works that way: it makes a few base archives,
 * alters copies of them and pairs each with the error a reader must report. The zlib helpers
 * supply compressed data, either whole or from a repeated piece too large to hold at once.
 */
#pragma once

#include "tables/grid.h"
#include "tables/lod_archive.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace gildrake::testing
{

// One entry to be written. The data is given uncompressed, and lodArchive compresses it when the
// flag is set.
struct LodEntry {
    QByteArray name; // at most 16 bytes; NUL-padded in the archive
    QByteArray data;
    bool compressed = false;
};

namespace lod
{
constexpr int CountField = 8;
// The first entry's place, 92 bytes in. Entry i starts at 92 + 32 * i.
constexpr int TableStart = 0x5C;
constexpr int EntrySize = 32;
// Where an entry says its data starts, counted from the start of the archive. For entry 1 that is
// 92 + 32 + 16 = 140.
constexpr int offsetField(int entry)
{
    return TableStart + entry * EntrySize + 16;
}
// The size of the data once unpacked, also for a compressed entry.
constexpr int sizeField(int entry)
{
    return TableStart + entry * EntrySize + 20;
}
// The size of the data as stored when compressed, or 0 for a plain entry, whose stored size is its
// full size.
constexpr int packedField(int entry)
{
    return TableStart + entry * EntrySize + 28;
}
} // namespace lod

// Overwrites four bytes in place, low byte first on any machine. The array must already reach at +
// 4, as it is not made longer.
inline void putLe32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

inline quint32 le32At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline QByteArray zlibStream(const QByteArray& data)
{
    // Starts as the largest size the result can have. compress2 then puts the real length in it,
    // and the array is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        qFatal("compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

// The zlib stream of `piece` repeated over `size` bytes, made without holding them all.
inline QByteArray zlibStreamOfRepeated(const QByteArray& piece, qint64 size)
{
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        qFatal("deflateInit failed");
    // Whole repeats only, so that each chunk starts where the pattern starts and the joins do not
    // show: a 3-byte piece gives 349525 repeats, 1048575 bytes. A piece over 1 MiB is taken once.
    // It must not be empty, as its size is a divisor.
    const QByteArray chunk = piece.repeated(qMax(qsizetype(1), (1 << 20) / piece.size()));
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // The loop is left at its end, so a size of 0 still makes one pass and gives a complete, empty
    // stream.
    for (qint64 left = size;;) {
        const qint64 n = qMin(left, qint64(chunk.size()));
        left -= n;
        // zlib declares its input pointer without const but does not write through it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(n);
        // A buffer filled to the end means that zlib may hold more output for the same input, so
        // it is called again until some room is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            // left has already been reduced, so 0 marks the last chunk. Only then is the stream
            // ended and its checksum written.
            deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    return out;
}

// A game archive: the mark, the entry count, the entry table at 0x5C, then each entry's
// data in table order.
inline QByteArray lodArchive(const QList<LodEntry>& entries)
{
    // Header and table are laid out first, filled with zeros, so the data can simply be appended.
    // With two entries it starts at 92 + 64 = 156.
    QByteArray out(lod::TableStart + entries.size() * lod::EntrySize, '\0');
    // The literal's NUL is the fourth byte of the mark.
    std::memcpy(out.data(), "LOD\0", 4);
    putLe32(out, lod::CountField, quint32(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const LodEntry& e = entries[i];
        const QByteArray stored = e.compressed ? zlibStream(e.data) : e.data;
        // The zeros already there pad a short name. A name of 16 bytes fills the field and has no
        // NUL after it.
        std::memcpy(out.data() + lod::TableStart + i * lod::EntrySize, e.name.constData(),
                    size_t(qMin(e.name.size(), qsizetype(16))));
        // Taken before the data is appended: the current end of the archive is where this entry
        // will start.
        putLe32(out, lod::offsetField(i), quint32(out.size()));
        putLe32(out, lod::sizeField(i), quint32(e.data.size()));
        putLe32(out, lod::packedField(i), e.compressed ? quint32(stored.size()) : 0);
        out += stored;
    }
    return out;
}

// An archive of one compressed entry whose stream was made elsewhere.
inline QByteArray lodArchiveOfStream(const QByteArray& name, const QByteArray& stream,
                                     qint64 fullSize)
{
    // The entry is written empty, so its offset is the end of the table, 124, just where the
    // stream is added. The two sizes are then put in by hand, and fullSize need not be true to the
    // stream.
    QByteArray out = lodArchive({{name, {}, false}});
    putLe32(out, lod::sizeField(0), quint32(fullSize));
    putLe32(out, lod::packedField(0), quint32(stream.size()));
    return out + stream;
}

// A small trait table as the game writes it.
inline QByteArray smallTraitTable()
{
    // Three cells to a line, 51 bytes in all. The sizes used in badArchives build on it.
    return QByteArrayLiteral("Artraits\t\t\r\nNom\tOr1\tTete1\r\nAnneau\t100\tx\r\n"
                             "Cape\t50\t\r\n");
}

// One row for a test: the name to show, the archive's bytes and the error expected for them.
struct BadArchive {
    const char* name;
    QByteArray bytes;
    FileError error;
    qint64 sparseSize = 0; // when set, the file is stretched (sparsely) to this size
};

// Every way an archive can fail to give its table, each with the kind it must be told as.
inline QList<BadArchive> badArchives()
{
    const QByteArray table = smallTraitTable();
    // Entry 1 is the table, compressed, between two others.
    const QByteArray good = lodArchive({{"sons.snd", "abcdef", false},
                                        {"artraits.txt", table, true},
                                        {"zz.def", QByteArray(300, 'z'), true}});
    // One plain entry, its data from 124 to 175. "count one past the end" thus writes (175 - 92) /
    // 32 + 1 = 3, a table that would end at 188. The name is in capitals, yet the rows expect
    // errors about its data, so it must be found in either case.
    const QByteArray stored = lodArchive({{"ARTRAITS.TXT", table, false}});
    const quint32 over = quint32(MaxTableFileSize + 1);
    // bytes is passed by value, so good and stored stay as they are for the next row.
    auto with = [](QByteArray bytes, int at, quint32 value) {
        putLe32(bytes, at, value);
        return bytes;
    };
    const quint32 goodSize = quint32(good.size());
    // Read back from the archive, since the packed length depends on zlib and cannot be written as
    // a constant.
    const int packedAt = int(le32At(good, lod::offsetField(1)));
    const quint32 packed = le32At(good, lod::packedField(1));
    QByteArray flipped = good;
    flipped[packedAt + int(packed) / 2] = char(flipped[packedAt + int(packed) / 2] ^ 0x55);
    QByteArray badBlock = good; // the first block's type made the reserved one
    // The zlib header takes two bytes, so this is the first of the compressed data. Its lowest bit
    // marks a last block and the next two give the type; 0x06 sets both, which makes type 3.
    badBlock[packedAt + 2] = char(badBlock[packedAt + 2] | 0x06);
    QByteArray badChecksum = good;
    // The stream ends with its checksum, so the data unpacks in full and only the final comparison
    // fails.
    badChecksum[packedAt + int(packed) - 1] = char(badChecksum[packedAt + int(packed) - 1] ^ 1);
    QByteArray noZlibHeader = good;
    // The low half of this byte names the method and must be 8 for a zlib stream.
    noZlibHeader[packedAt] = 0;
    QByteArray stretched = stored;
    // Only the field is changed. The row's sparseSize makes the file long enough, so the limit is
    // what refuses it and not the end of the file.
    putLe32(stretched, lod::sizeField(0), over);
    const quint32 storedEnd = quint32(lod::TableStart + lod::EntrySize); // where the table ends
    // One entry more than an archive may hold, the table itself sparse.
    const qint64 manyEnd = lod::TableStart + (MaxArchiveEntries + 1) * lod::EntrySize;
    QByteArray many = with(stored, lod::CountField, quint32(MaxArchiveEntries + 1));
    // The data is moved past the enlarged table, and sparseSize leaves room for it there, so the
    // count is the only thing wrong.
    putLe32(many, lod::offsetField(0), quint32(manyEnd));

    using E = FileError;
    // Rows that wrap catch sums made in 32 bits: 0x08000000 entries of 32 bytes come to 0, and
    // 0xFFFFFFF0 + 51 comes to 35, and both would seem to fit. Where a limit and the file's end
    // could both refuse an archive, sparseSize stretches the file so that just one of them
    // applies.
    return {
        {"empty file", QByteArray(), E::NotAnArchive},
        {"three bytes", QByteArray("LOD", 3), E::NotAnArchive},
        {"mark in lower case", QByteArray("lod\0", 4) + good.mid(4), E::NotAnArchive},
        {"mark without its NUL", QByteArray("LODX", 4) + good.mid(4), E::NotAnArchive},
        {"a table file", table, E::NotAnArchive},
        {"mark, no count", QByteArray("LOD\0\0\0\0\0", 8), E::ArchiveTableOutOfFile},
        {"no room for the table", good.left(lod::TableStart), E::ArchiveTableOutOfFile},
        {"table cut in an entry", good.left(lod::TableStart + lod::EntrySize + 20),
         E::ArchiveTableOutOfFile},
        {"count one past the end",
         with(stored, lod::CountField, quint32((stored.size() - lod::TableStart) / 32 + 1)),
         E::ArchiveTableOutOfFile},
        {"count wraps 32 bits", with(good, lod::CountField, 0x08000000u), E::ArchiveTableOutOfFile},
        {"count 0xFFFFFFFF", with(good, lod::CountField, 0xFFFFFFFFu), E::ArchiveTableOutOfFile},
        {"one entry more than the limit", many, E::TooManyEntries, manyEnd + table.size()},
        {"no entries", with(good, lod::CountField, 0), E::NoTableInArchive},
        {"other names only",
         lodArchive({{"artraits.tx", table},
                     {"artraits.txt.", table},
                     {"xartraits.txt", table},
                     {"artraits.txtxxxx", table}}),
         E::NoTableInArchive},
        {"table beyond the count", with(good, lod::CountField, 1), E::NoTableInArchive},
        {"offset at the end", with(good, lod::offsetField(1), goodSize), E::EntryOutOfFile},
        {"stored size one past the end",
         with(stored, lod::sizeField(0),
              quint32(stored.size()) - le32At(stored, lod::offsetField(0)) + 1),
         E::EntryOutOfFile},
        {"packed size one past the end",
         with(good, lod::packedField(1), goodSize - quint32(packedAt) + 1), E::EntryOutOfFile},
        {"offset plus size wraps 32 bits", with(stored, lod::offsetField(0), 0xFFFFFFF0u),
         E::EntryOutOfFile},
        {"offset plus packed size wraps 32 bits",
         with(with(good, lod::offsetField(1), 0xFFFFFFFFu), lod::packedField(1), 2),
         E::EntryOutOfFile},
        {"data in the header", with(stored, lod::offsetField(0), 4), E::EntryOverlapsTable},
        {"data in the entry table", with(stored, lod::offsetField(0), lod::TableStart + 8),
         E::EntryOverlapsTable},
        {"data starting one byte before the table's end",
         with(stored, lod::offsetField(0), storedEnd - 1), E::EntryOverlapsTable},
        {"full size over the limit", with(good, lod::sizeField(1), over), E::TooLarge},
        {"full size 4 GiB", with(good, lod::sizeField(1), 0xFFFFFFFFu), E::TooLarge},
        {"stored size over the limit", stretched, E::TooLarge,
         lod::TableStart + lod::EntrySize + MaxTableFileSize + 1},
        {"stream gives less than the full size",
         with(good, lod::sizeField(1), quint32(table.size() + 1)), E::SizeMismatch},
        {"stream gives more than the full size",
         with(good, lod::sizeField(1), quint32(table.size() - 1)), E::SizeMismatch},
        {"a flipped byte makes the stream run long", flipped, E::SizeMismatch},
        {"stream cut short", with(good, lod::packedField(1), packed - 3), E::BadStream},
        // No stream of that full size is so long: refused before 100 MiB are read.
        {"packed size over what its full size allows", with(good, lod::packedField(1), 100u << 20),
         E::SizeMismatch, packedAt + (qint64(100) << 20)},
        {"stream corrupt", badBlock, E::BadStream},
        {"stream checksum wrong", badChecksum, E::BadStream},
        {"no zlib header", noZlibHeader, E::BadStream},
        // Corrupt before its full size, in a match that a whole-buffer inflate finds too long
        // first: still told as corrupt, as when the entry is counted as it streams.
        {"corrupt match near the full size",
         lodArchiveOfStream("artraits.txt",
                            QByteArray::fromHex("78da732c2a294acc2c29e6e4e4e5f2cbcfe5f42f32e40c492d"
                                                "4935e4e572cccb4b4d2ce5343430e0ace0e5725e2c48e534"
                                                "35002a030078"),
                            51),
         E::BadStream},
    };
}

} // namespace gildrake::testing
