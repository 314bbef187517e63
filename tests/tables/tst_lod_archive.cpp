/*
 * Checks the reading of a trait table out of an archive, through the path overload and the device
 * overload of readTableFromArchive, along with the two tests that tell an archive from a plain
 * file. Archives are built in memory by the support writer, then go either to a temporary file or
 * into a QBuffer. A good archive must give back the table's bytes with no message, and a bad one
 * an error kind, a message and no bytes. For large entries the memory used during a refusal is
 * bounded too.
 */
#include "support/lod_archive_writer.h"
#include "support/peak_memory.h"
#include "support/utf16_bytes.h"
#include "tables/lod_archive.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace gildrake;
using namespace gildrake::testing;

// Lets FileError travel through QVariant, which is how QFETCH hands a column to a test.
Q_DECLARE_METATYPE(gildrake::FileError)

namespace
{

// Failures end the run through qFatal, because QVERIFY returns without a value and cannot stand in
// a function that gives a path. The file is closed when f goes out of scope, so the bytes are on
// disk before the caller opens the path.
QString writeArchive(const QTemporaryDir& dir, const QByteArray& bytes, qint64 sparseSize = 0)
{
    const QString path = dir.filePath(QStringLiteral("donnees.lod"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    if (sparseSize > 0 && !f.resize(sparseSize)) // sparse: costs no disk
        qFatal("cannot stretch %s", qPrintable(path));
    return path;
}

} // namespace

class LodArchiveTest : public QObject
{
    Q_OBJECT
private slots:
    void findsTheTable_data();
    void findsTheTable();
    void refusesBadArchives_data();
    void refusesBadArchives();
    void largeEntriesAreCountedFirst_data();
    void largeEntriesAreCountedFirst();
    void unreadableFile();
    void archivePaths_data();
    void archivePaths();
    void archiveFiles_data();
    void archiveFiles();
};

void LodArchiveTest::findsTheTable_data()
{
    const QByteArray table = smallTraitTable();
    const QByteArray other = "not the table";
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("expected");

    // A false or left-out third member of an entry means stored, true means compressed.
    QTest::newRow("stored, alone") << lodArchive({{"artraits.txt", table}}) << table;
    QTest::newRow("compressed, upper case, between others")
        << lodArchive({{"a.def", other, true}, {"ARTRAITS.TXT", table, true}, {"b", other}})
        << table;
    // Past the first block of the entry table the reader fetches.
    QList<LodEntry> many;
    for (int i = 0; i < 3000; ++i)
        many.append({QByteArray("f") + QByteArray::number(i), {}, false});
    many.append({"ArTraits.Txt", table, true});
    QTest::newRow("mixed case, last of 3001") << lodArchive(many) << table;
    QTest::newRow("the first of two")
        << lodArchive({{"artraits.txt", table}, {"artraits.txt", other}}) << table;
    // The length is given because a literal converted without one stops at its first NUL: 12 bytes
    // of name, the NUL and two more letters make 15.
    QTest::newRow("garbage after the name's NUL")
        << lodArchive({{QByteArray("artraits.txt\0zz", 15), table, true}}) << table;
    QTest::newRow("empty, stored") << lodArchive({{"artraits.txt", {}}}) << QByteArray();
    QTest::newRow("empty, compressed") << lodArchive({{"artraits.txt", {}, true}}) << QByteArray();
    const QByteArray large = QByteArray(200000, 'x') + table; // several reads of the stream
    QTest::newRow("compressed, 200 kB") << lodArchive({{"artraits.txt", large, true}}) << large;
}

void LodArchiveTest::findsTheTable()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = writeArchive(dir, archive);

    const ArchivedTable read = readTableFromArchive(path);
    QCOMPARE(read.result.kind, FileError::None);
    QVERIFY(read.result.text.isEmpty());
    QCOMPARE(read.bytes, expected);

    // The same bytes again without a file, so that both overloads are held to one expected result.
    QBuffer buffer(&archive);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(readTableFromArchive(buffer).bytes, expected);
}

void LodArchiveTest::refusesBadArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<FileError>("error");
    for (const BadArchive& bad : badArchives())
        QTest::newRow(bad.name) << bad.bytes << bad.sparseSize << bad.error;
}

// The three checks belong together: a caller shows the text, so a refusal without one would be
// silent, and bytes handed out beside an error could be taken for a table.
void LodArchiveTest::refusesBadArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint64, sparseSize);
    QFETCH(FileError, error);
    QTemporaryDir dir;
    const ArchivedTable read = readTableFromArchive(writeArchive(dir, archive, sparseSize));
    QCOMPARE(read.result.kind, error);
    QVERIFY(read.bytes.isEmpty());
    QVERIFY(!read.result.text.isEmpty());
}

void LodArchiveTest::largeEntriesAreCountedFirst_data()
{
    constexpr qint64 MiB = 1024 * 1024;
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<FileError>("error");
    QTest::addColumn<QByteArray>("expected"); // the table, when accepted
    QTest::addColumn<QString>("message");     // what the refusal says, in part

    // Rows as long as the game's, so that the shape fits its file.
    const QByteArray row = "Anneau de la Brume\t1500\tx\t\tx\t\tA\tUn anneau forg\xE9 dans la "
                           "brume des marais, que portent les \xE9"
                           "claireurs.\r\n";
    // The division rounds down, so the added row is what carries the rows past
    // CountedFirstFileSize even before the heading is counted.
    const QByteArray table = "Artraits\r\nNom\tOr\tTete\tCou\tMain1\tMain2\tClasse\tTexte\r\n" +
                             row.repeated(CountedFirstFileSize / row.size() + 1);
    // Kept apart from its archive so that the rows below can pair one stream with a wrong size or
    // cut it.
    const QByteArray packed = zlibStream(table);
    const QByteArray stored = lodArchive({{"artraits.txt", table}});
    QTest::newRow("compressed table") << lodArchiveOfStream("artraits.txt", packed, table.size())
                                      << FileError::None << table << QString();
    QTest::newRow("stored table") << stored << FileError::None << table << QString();
    // Little-endian with its BOM; each Latin-1 character becomes two bytes, so this table is about
    // twice as large as the other.
    const QByteArray wide = utf16Bytes(QString::fromLatin1(table), false);
    QTest::newRow("compressed UTF-16 table")
        << lodArchiveOfStream("artraits.txt", zlibStream(wide), wide.size()) << FileError::None
        << wide << QString();

    const QString tooMany = QStringLiteral("Le fichier compte trop de cellules");
    QTest::newRow("250 MiB of line ends")
        << lodArchiveOfStream("artraits.txt", zlibStreamOfRepeated("\n", 250 * MiB), 250 * MiB)
        << FileError::TableRefused << QByteArray() << tooMany;
    QTest::newRow("stored, 40 MiB of line ends")
        << lodArchive({{"artraits.txt", QByteArray(40 * MiB, '\n')}}) << FileError::TableRefused
        << QByteArray() << tooMany;
    QTest::newRow("UTF-16 without a BOM")
        << lodArchiveOfStream("artraits.txt", zlibStreamOfRepeated(QByteArray("a\0", 2), 40 * MiB),
                              40 * MiB)
        << FileError::TableRefused << QByteArray() << "UTF-16";
    // The stream is whole and unpacks well; the archive merely announces one byte more than it
    // gives.
    QTest::newRow("stream gives less than the full size")
        << lodArchiveOfStream("artraits.txt", packed, table.size() + 1) << FileError::SizeMismatch
        << QByteArray() << "taille annoncée";
    QTest::newRow("stream gives more than the full size")
        << lodArchiveOfStream("artraits.txt", packed, table.size() - 1) << FileError::SizeMismatch
        << QByteArray() << "taille annoncée";
    // Here the announced size is right and half of the compressed bytes are gone, so the fault
    // must be found in the stream itself, not by comparing sizes.
    QTest::newRow("stream cut short")
        << lodArchiveOfStream("artraits.txt", packed.left(packed.size() / 2), table.size())
        << FileError::BadStream << QByteArray() << "corrompues";
}

// An entry larger than a loose file read whole passes through the same count first: refused,
// it costs a buffer rather than the entry.
void LodArchiveTest::largeEntriesAreCountedFirst()
{
    QFETCH(QByteArray, archive);
    QFETCH(FileError, error);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);
    QBuffer buffer(&archive);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The restart can fail, and the peak would then include memory used by earlier rows, so the
    // bound below is checked only when it worked.
    const bool measured = PeakMemory::restart();
    // Taken once the archive is already in memory: the difference leaves out the archive's own
    // bytes and counts what the reading adds.
    const qint64 before = PeakMemory::residentBytes();
    const ArchivedTable read = readTableFromArchive(buffer);
    const qint64 peak = PeakMemory::peakBytes() - before;
    QCOMPARE(read.result.kind, error);
    QVERIFY(read.bytes == expected);
    // Accepted rows give an empty message, which any text contains, so this check bears on the
    // refusals alone.
    QVERIFY2(read.result.text.contains(message), qPrintable(read.result.text));
    // The 250 MiB row shows the point: unpacked whole before being refused, it would pass this 64
    // MiB bound almost four times over.
    if (error != FileError::None && measured)
        QVERIFY2(peak < 64 * 1024 * 1024, qPrintable(QString::number(peak)));
}

void LodArchiveTest::unreadableFile()
{
    QTemporaryDir dir;
    // A path with nothing there and a path that is a folder must both end in the same kind, with
    // the reason after the common opening words.
    for (const QString& path : {dir.filePath("absente.lod"), dir.path()}) {
        const ArchivedTable read = readTableFromArchive(path);
        QCOMPARE(read.result.kind, FileError::Unreadable);
        QVERIFY2(read.result.text.startsWith(QStringLiteral("Impossible de lire l'archive : ")),
                 qPrintable(read.result.text));
    }
}

void LodArchiveTest::archivePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("archive");
    QTest::newRow("lower case") << "/jeu/Data/donnees.lod" << true;
    QTest::newRow("upper case") << "/jeu/Data/DONNEES.LOD" << true;
    // Brackets and underscores in the name change nothing; the ending decides, in whatever case.
    QTest::newRow("mixed case") << "/jeu/(TXT_x)_a.Lod" << true;
    QTest::newRow("table") << "/jeu/Artraits.txt" << false;
    QTest::newRow("lod inside the name") << "/jeu/a.lod.txt" << false;
    QTest::newRow("no dot") << "/jeu/lod" << false;
    QTest::newRow("longer extension") << "/jeu/a.lodx" << false;
}

void LodArchiveTest::archivePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, archive);
    QCOMPARE(isArchivePath(path), archive);
}

// The mark decides whatever the name; a ".lod" name alone still does.
void LodArchiveTest::archiveFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("archive");
    const QByteArray good = lodArchive({{"artraits.txt", "Artraits\r\n", false}});
    QTest::newRow("mark, .pac") << "mod.pac" << good << true;
    QTest::newRow("mark, table's name") << "Artraits.txt" << good << true;
    // The four bytes of the mark are all the file holds, with no entry table behind them:
    // recognising an archive does not require that it can be read.
    QTest::newRow("mark alone, no suffix") << "donnees" << QByteArray("LOD\0", 4) << true;
    QTest::newRow("table, .pac") << "mod.pac" << QByteArray("Artraits\r\n") << false;
    QTest::newRow("mark without its NUL") << "mod.pac" << QByteArray("LOD\t1") << false;
    // mid(4) keeps the rest of a good archive, so the case of the three letters is the one
    // difference from an accepted file.
    QTest::newRow("mark in lower case")
        << "mod.pac" << QByteArray("lod\0", 4) + good.mid(4) << false;
    // Shorter than the mark, so a comparison must cope with fewer than four bytes.
    QTest::newRow("three bytes") << "mod.pac" << QByteArray("LOD") << false;
    QTest::newRow("empty") << "mod.pac" << QByteArray() << false;
    QTest::newRow("table, .lod") << "donnees.lod" << QByteArray("Artraits\r\n") << true;
}

void LodArchiveTest::archiveFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, archive);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closed before the check, or the bytes could still sit in QFile's buffer and the mark would
    // be missing on disk.
    f.close();
    QCOMPARE(isArchiveFile(f.fileName()), archive);
    // A path with no file and no archive suffix must give a plain no.
    QVERIFY(!isArchiveFile(dir.filePath("absent.pac")));
}

// The test runs without creating an application object.
QTEST_APPLESS_MAIN(LodArchiveTest)
#include "tst_lod_archive.moc"
