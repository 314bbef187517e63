#include "bench_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace gildrake::bench
{

namespace
{

class Random
{
public:
    explicit Random(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint32 m_state;
};

const char* const Words[] = {
    "l'\xE9p\xE9"
    "e",
    "forg\xE9"
    "e",
    "pr\xE8s",
    "des",
    "falaises",
    "luit",
    "faiblement",
    "\xE0",
    "l'aube",
    "son",
    "porteur",
    "r\xE9siste",
    "au",
    "froid",
    "c\x9C"
    "ur",
    "de",
    "ch\xEAne",
    "fa\xE7on",
    "nomades",
    "march\xE9",
    "h\xE9ros",
    "troupes",
    "moral",
    "sorts",
    "chevalier",
    "loyaut\xE9",
    "runes",
    "grav\xE9"
    "es",
    "effac\xE9"
    "es",
    "hiver",
    "si\xE8ge",
};

QByteArray describe(Random& rnd)
{
    QByteArray text = "\"";
    while (text.size() < 290) {
        text += Words[rnd.below(int(std::size(Words)))];
        text += rnd.below(12) == 0 ? '\n' : ' ';
    }
    text += "fin.\"";
    return text;
}

} // namespace

QByteArray makeTraitTable(int rows)
{
    Random rnd(20240611);
    QByteArray out;
    out.reserve(qsizetype(rows) * 380);
    out += "Table g\xE9n\xE9r\xE9"
           "e pour les mesures\r\n";
    out += "Nom\tOr";
    for (int s = 1; s <= 19; ++s)
        out += "\tEmplacement " + QByteArray::number(s);
    out += "\tClasse\tDescription\r\n";
    for (int r = 3; r <= rows; ++r) {
        out += "Artefact n\xB0" + QByteArray::number(r);
        out += '\t' + QByteArray::number(rnd.below(40) * 250);
        for (int s = 0; s < 19; ++s) {
            const int v = rnd.below(10);
            out += v < 6 ? "\t " : v < 8 ? "\t" : "\tx";
        }
        out += '\t';
        out += "TMJR"[rnd.below(4)];
        out += '\t';
        out += describe(rnd);
        out += "\r\n";
    }
    return out;
}

namespace
{

// Names in the game's manner, to give the name column a plausible length.
const char* const Objects[] = {
    "Anneau",
    "Amulette",
    "Heaume",
    "Bouclier",
    "\xC9p\xE9"
    "e",
    "Cape",
    "Bottes",
    "Gantelets",
    "Ceinture",
    "Bracelet",
    "Cuirasse",
    "Dague",
    "Sceptre",
    "Talisman",
    "Orbe",
    "Lance",
};
const char* const Origins[] = {
    "de Corne",      "du Givre",    "de l'Aube",      "des Titans", "du Dragon",
    "de Lumi\xE8re", "des Anciens", "du Chevalier",   "du Vent",    "de Fer",
    "d'Argent",      "du Sage",     "de la For\xEAt", "de l'Ogre",  "des Nomades",
};
const char* const RealisticSlots[] = {
    "Anneau 1",    "Bracelet 1",  "T\xEAte",  "Cou",    "\xC9paules", "Torse",
    "Main droite", "Main gauche", "Ceinture", "Jambes", "Pieds",      "Anneau 2",
    "Bracelet 2",  "Sac A",       "Sac B",    "Cape",   "Gants",      "Divers",
};

// 60 to 200 characters of words, quoted; one in twenty holds a lone LF.
QByteArray describeBriefly(Random& rnd)
{
    const int target = 60 + rnd.below(128);
    QByteArray text;
    while (text.size() < target) {
        text += Words[rnd.below(int(std::size(Words)))];
        text += ' ';
    }
    text.back() = '.';
    if (rnd.below(20) == 0) {
        const qsizetype space = text.indexOf(' ', text.size() / 2);
        if (space > 0)
            text[space] = '\n';
    }
    return '"' + text + '"';
}

} // namespace

QByteArray makeRealisticTable(int rows)
{
    Random rnd(20240917);
    QByteArray out;
    out.reserve(qsizetype(rows) * 200);
    out += "Table des artefacts g\xE9n\xE9r\xE9"
           "e pour les mesures\r\n";
    out += "Nom\tOr";
    for (const char* slot : RealisticSlots)
        out += QByteArray("\t") + slot;
    out += "\tClasse\tDescription\r\n";
    constexpr int slotCount = int(std::size(RealisticSlots));
    for (int r = 3; r <= rows; ++r) {
        out += Objects[rnd.below(int(std::size(Objects)))];
        out += ' ';
        out += Origins[rnd.below(int(std::size(Origins)))];
        out += '\t' + QByteArray::number((1 + rnd.below(60)) * 250);
        // Most artifacts fit one slot, a few two or three.
        bool worn[slotCount] = {};
        const int count = 1 + (rnd.below(8) == 0) + (rnd.below(25) == 0);
        for (int k = 0; k < count; ++k)
            worn[rnd.below(slotCount)] = true;
        for (bool w : worn)
            out += w ? "\tx" : "\t";
        out += '\t';
        out += "TMJR"[rnd.below(4)];
        out += '\t';
        out += describeBriefly(rnd);
        out += "\r\n";
    }
    return out;
}

const Tables& tables()
{
    static QTemporaryDir dir;
    static const Tables t = [] {
        Tables t;
        t.folder = dir.path();
        t.largePath = dir.filePath("Artraits.txt");
        t.realisticPath = dir.filePath("realiste_Artraits.txt");
        t.smallPath = dir.filePath("petit_Artraits.txt");
        const std::pair<QString, QByteArray> files[] = {
            {t.largePath, makeTraitTable(32766)},
            {t.realisticPath, makeRealisticTable(32766)},
            {t.smallPath, makeTraitTable(150)},
        };
        for (const auto& [path, bytes] : files) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        t.largeSize = QFile(t.largePath).size();
        t.realisticSize = QFile(t.realisticPath).size();
        t.smallSize = QFile(t.smallPath).size();
        return t;
    }();
    return t;
}

const QString& tablePath(Table t)
{
    switch (t) {
    case Table::Large:
        return tables().largePath;
    case Table::Realistic:
        return tables().realisticPath;
    case Table::Small:
        break;
    }
    return tables().smallPath;
}

qint64 tableSize(Table t)
{
    switch (t) {
    case Table::Large:
        return tables().largeSize;
    case Table::Realistic:
        return tables().realisticSize;
    case Table::Small:
        break;
    }
    return tables().smallSize;
}

const char* tableName(Table t)
{
    switch (t) {
    case Table::Large:
        return "large";
    case Table::Realistic:
        return "realistic";
    case Table::Small:
        break;
    }
    return "small";
}

void judgeAgainstFloors(benchmark::State& state, Table t, bool countBytes)
{
    state.SetLabel(tableName(t));
    if (countBytes)
        state.SetBytesProcessed(int64_t(tableSize(t)) * int64_t(state.iterations()));
}

FileBytes readFile(const QString& path)
{
    FileBytes file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return file;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size >= 0) {
        auto data = std::make_unique_for_overwrite<char[]>(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < std::size_t(info.st_size)) {
            const ssize_t n = ::read(fd, data.get() + done, std::size_t(info.st_size) - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        if (done == std::size_t(info.st_size)) {
            file.data = std::move(data);
            file.size = done;
        }
    }
    ::close(fd);
    return file;
}

long procStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace gildrake::bench
