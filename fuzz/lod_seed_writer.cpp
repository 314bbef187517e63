// Writes the archive fuzzer's first corpus: good archives and the tests' broken ones, so that
// the fuzzer starts past the mark and the table name instead of guessing them.
#include "support/lod_archive_writer.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace gildrake::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QByteArray table = smallTraitTable();
    QList<QByteArray> seeds{
        lodArchive({{"artraits.txt", table}}),
        lodArchive({{"a.def", "autre", true}, {"ARTRAITS.TXT", table, true}, {"b.txt", "x"}}),
    };
    for (const BadArchive& bad : badArchives())
        if (bad.sparseSize == 0)
            seeds << bad.bytes;
    for (int i = 0; i < seeds.size(); ++i) {
        QFile f(folder.filePath(QStringLiteral("seed%1.lod").arg(i)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(seeds[i]) != seeds[i].size())
            return 1;
    }
    return 0;
}
