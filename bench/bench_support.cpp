/*
 * Generates the tables the benchmarks work on, writes them into a temporary folder and supplies
 * the reference operations that serve as floors. The five common tables are made together on the
 * first call of tables(); the others are made one by one in lazyTable() when their path or size is
 * first asked for. tablePath() and tableSize() hide that difference, so a case has to call them
 * before its timed loop or it would time the generation too. tableName() gives the labels by which
 * the reporter pairs cases with floors. The rest indexes, reads and durably writes bytes with as
 * little work as possible, and reads memory figures.
 */
#include "bench_support.h"

#include "tables/text_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include <immintrin.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace gildrake::bench
{

namespace
{

// A linear congruential generator whose state wraps at 32 bits. The contents of the tables follow
// from the seed and the order of the draws, so adding, dropping or moving a draw changes
// everything generated after it.
class Random
{
public:
    explicit Random(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        // The low bits of such a generator repeat after short periods, so next() drops the lowest
        // eight.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Gives 0 to n - 1; n must be positive, as it is the divisor.
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint32 m_state;
};

// Bytes in Windows-1252. Some literals are split because a hex escape takes every hex digit that
// follows: "\xE9" and "e" written together would read as the single escape \xE9e.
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

// Adds words until the text has at least 290 bytes. About one separator in twelve is a lone LF,
// which the surrounding quotes make part of the cell and not the end of a row.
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
            // Of ten draws, 0 to 5 give a cell with one space, 6 and 7 an empty cell, 8 and 9 an
            // x.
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
    // The target is 60 to 187. The longest word with its space is 11 bytes, so the text stops at
    // 186 + 11 = 197 at most, or 199 with the quotes.
    const int target = 60 + rnd.below(128);
    QByteArray text;
    while (text.size() < target) {
        text += Words[rnd.below(int(std::size(Words)))];
        text += ' ';
    }
    // Replaces the space left after the last word.
    text.back() = '.';
    if (rnd.below(20) == 0) {
        // Looks for a space from the middle on, so the LF falls between two words and the length
        // stays the same.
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
        // Each comparison adds 0 or 1, so one to three draws follow. Two draws can hit the same
        // slot, which then counts once.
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

QByteArray makeDenseTable(qint64 bytes)
{
    Random rnd(100);
    QByteArray out = makeTraitTable(2);
    out.reserve(bytes + 256);
    // Three chars each: up to two characters and the terminating NUL.
    const char cells[][3] = {"x", "12", "A", "ab", "T", "9 ", " ", "xx"};
    while (out.size() < bytes) {
        for (int c = 0; c < 23; ++c) {
            if (c)
                out += '\t';
            out += cells[rnd.below(8)];
        }
        out += "\r\n";
    }
    // Searching back from bytes - 2 finds the last CR LF that ends within the limit. For a limit
    // of 100, one at 97 is found and 99 bytes are kept, while one at 98 fills the limit exactly.
    out.truncate(out.lastIndexOf("\r\n", bytes - 2) + 2);
    return out;
}

QByteArray traitTableOfSize(qint64 bytes)
{
    const QByteArray sample = makeTraitTable(1000);
    // Scales from the average row of the sample: if 1000 rows took 360,000 bytes, 720,000 bytes
    // would ask for 2000 rows. The cut below then removes what exceeds the limit.
    const int rows = int(double(bytes) / double(sample.size()) * 1000.0);
    QByteArray table = makeTraitTable(rows);
    table.truncate(table.lastIndexOf("\r\n", bytes - 2) + 2);
    return table;
}

namespace
{

// The words are UTF-8 in this source; editionTable() converts them to the page through
// codec::append(). Its arithmetic modulo 8 relies on there being exactly eight.
struct Edition {
    CodePage page;
    const char* words[8];
};

const Edition Editions[] = {
    {CodePage::Windows1250,
     {"Hełm", "Świtu", "Miecz", "Żaru", "Pierścień", "Łowcy", "Różdżka", "Księżyca"}},
    {CodePage::Windows1251,
     {"Меч", "Рассвета", "Шлем", "Зари", "Кольцо", "Силы", "Щит", "Охотника"}},
    {CodePage::Windows1252,
     {"Épée", "l'Aube", "Heaume", "Brasier", "Anneau", "Éternel", "Bâton", "Célérité"}},
};

} // namespace

CodePage editionPage(int edition)
{
    return Editions[edition].page;
}

// Uses no random draws: everything follows from the row number. The size is tested before each
// row, so the table ends with a whole row and may run past the requested size by part of one.
QByteArray editionTable(int edition, int kilobytes)
{
    const Edition& e = Editions[edition];
    QByteArray out = "Table\r\nNom\tOr";
    for (int s = 0; s < 18; ++s)
        out += "\tS" + QByteArray::number(s);
    out += "\tClasse\tDescription\r\n";
    for (int row = 0; out.size() < kilobytes * 1024; ++row) {
        // The two indices differ by row * 2 + 1, which is odd, so a name never repeats its word.
        // Row 4 takes words 4 and 5, as 13 % 8 is 5.
        QString name = QString::fromUtf8(e.words[row % 8]) + u' ' +
                       QString::fromUtf8(e.words[(row * 3 + 1) % 8]);
        QString description;
        for (int w = 0; w < 12; ++w)
            description += QString::fromUtf8(e.words[(row + w * 5) % 8]) + u' ';
        codec::append(e.page, name, out);
        out += '\t' + QByteArray::number(500 + row * 25);
        // Marks every third slot, six per row, shifted by one place from row to row.
        for (int s = 0; s < 18; ++s)
            out += (row + s) % 3 ? "\t" : "\tx";
        out += "\tT\t";
        codec::append(e.page, description, out);
        out += "\r\n";
    }
    return out;
}

namespace
{

// Bit k of the result stands for byte k of the 64. The casts to unsigned matter: a match in byte
// 31 makes the mask a negative int, and widening that directly would set the upper 32 bits too.
__attribute__((target("avx2"))) std::uint64_t bitsOf(__m256i lo, __m256i hi, char c)
{
    const __m256i v = _mm256_set1_epi8(c);
    return std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)))) |
           std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v)))) << 32;
}

} // namespace

// The caller has to make sure that the processor has AVX2. Offsets are stored in 32 bits, so the
// data must stay below 4 GiB. Even empty input yields one row with one field at 0.
__attribute__((target("avx2"))) OffsetIndex indexOffsetsAvx2(const char* data, std::size_t size)
{
    OffsetIndex index;
    index.fieldStarts.reserve(size / 8);
    index.fieldStarts.push_back(0);
    index.rowFirstFields.push_back(0);
    std::size_t i = 0;
    std::uint64_t carry = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        const std::uint64_t tab = bitsOf(lo, hi, '\t');
        const std::uint64_t cr = bitsOf(lo, hi, '\r');
        // Shifting the CR bits up by one lines each up with the byte after it, so only an LF right
        // behind a CR remains. The carry does this across blocks: a CR at byte 63 sets bit 0 for
        // the LF at byte 64.
        const std::uint64_t rowEnd = bitsOf(lo, hi, '\n') & (cr << 1 | carry);
        carry = cr >> 63;
        // Clearing the lowest set bit each time visits the separators in ascending order, which
        // keeps both vectors sorted.
        for (std::uint64_t mask = tab | rowEnd; mask; mask &= mask - 1) {
            const unsigned bit = unsigned(__builtin_ctzll(mask));
            // The row is recorded before its field is added, while the size is still that field's
            // index. "a\tb\r\nc" gives field starts 0, 2, 5 and row firsts 0, 2.
            if ((rowEnd >> bit) & 1)
                index.rowFirstFields.push_back(std::uint32_t(index.fieldStarts.size()));
            index.fieldStarts.push_back(std::uint32_t(i + bit + 1));
        }
    }
    // The last bytes, fewer than 64, go one at a time. Looking back at data[i - 1] also sees a CR
    // that ended the final block, so the carry is not needed here.
    for (; i < size; ++i) {
        const bool rowEnd = data[i] == '\n' && i > 0 && data[i - 1] == '\r';
        if (rowEnd)
            index.rowFirstFields.push_back(std::uint32_t(index.fieldStarts.size()));
        if (rowEnd || data[i] == '\t')
            index.fieldStarts.push_back(std::uint32_t(i + 1));
    }
    return index;
}

const Tables& tables()
{
    // Static, so the folder outlives every case and is removed at exit. It has to exist before the
    // initializer of t asks for its path.
    static QTemporaryDir dir;
    static const Tables t = [] {
        Tables t;
        t.folder = dir.path();
        t.largePath = dir.filePath("Artraits.txt");
        t.realisticPath = dir.filePath("realiste_Artraits.txt");
        t.smallPath = dir.filePath("petit_Artraits.txt");
        t.edition30Path = dir.filePath("edition30_Artraits.txt");
        t.edition75Path = dir.filePath("edition75_Artraits.txt");
        const std::pair<QString, QByteArray> files[] = {
            {t.largePath, makeTraitTable(32766)},   {t.realisticPath, makeRealisticTable(32766)},
            {t.smallPath, makeTraitTable(150)},     {t.edition30Path, editionTable(2, 30)},
            {t.edition75Path, editionTable(2, 75)},
        };
        // Each QFile closes at the end of its pass, which flushes it, so the sizes read from disk
        // below are complete. A failed write ends the program before any case can run on a partial
        // table.
        for (const auto& [path, bytes] : files) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        t.largeSize = QFile(t.largePath).size();
        t.realisticSize = QFile(t.realisticPath).size();
        t.smallSize = QFile(t.smallPath).size();
        t.edition30Size = QFile(t.edition30Path).size();
        t.edition75Size = QFile(t.edition75Path).size();
        return t;
    }();
    return t;
}

namespace
{

// An empty path means the table has not been written yet.
struct LazyTable {
    QString path;
    qint64 size = 0;
};

QByteArray makeLazyTable(Table t)
{
    switch (t) {
    case Table::LongRow: {
        // One row too long for two-byte starts: its block of rows alone is to pay for it.
        QByteArray table = makeTraitTable(32766);
        // The leading CR LF belongs to the row before, hence row + 2 below. The closing tab makes
        // the number match as a whole.
        const qsizetype row = table.indexOf("\r\nArtefact n\xB0"
                                            "16000\t");
        // Finds the end of the row, which the lone LFs in the description cannot imitate, then
        // goes back to the tab and quote that open the description. The filler goes in just after
        // that quote.
        const qsizetype quote = table.lastIndexOf("\t\"", table.indexOf("\r\n", row + 2));
        table.insert(quote + 2, QByteArray(70000, 'd'));
        return table;
    }
    case Table::Rows4k:
        return makeTraitTable(4000);
    case Table::Rows100k:
        return makeTraitTable(100000);
    case Table::Limit:
        return traitTableOfSize(256LL * 1024 * 1024);
    case Table::Rows1M:
        return makeRealisticTable(1000000);
    default:
        break;
    }
    return makeDenseTable(100LL * 1024 * 1024);
}

const LazyTable& lazyTable(Table t)
{
    static LazyTable made[int(Table::Dense) - int(Table::LongRow) + 1];
    // Needs LongRow to Dense to be the last enumerators, without gaps: Rows4k lands at index 1,
    // and a table before LongRow would give a negative index.
    LazyTable& lazy = made[int(t) - int(Table::LongRow)];
    if (lazy.path.isEmpty()) {
        const QString path = tables().folder + '/' + tableName(t) + "_Artraits.txt";
        const QByteArray bytes = makeLazyTable(t);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        // Set only after the write succeeded, so later calls return the finished file.
        lazy.path = path;
        lazy.size = bytes.size();
    }
    return lazy;
}

} // namespace

bool isHugeTable(Table t)
{
    return t == Table::Limit || t == Table::Rows1M || t == Table::Dense;
}

const QString& tablePath(Table t)
{
    // Relies on the enum's order: from LongRow on, the tables are made on demand.
    if (t >= Table::LongRow)
        return lazyTable(t).path;
    switch (t) {
    case Table::Large:
        return tables().largePath;
    case Table::Realistic:
        return tables().realisticPath;
    case Table::Edition30:
        return tables().edition30Path;
    case Table::Edition75:
        return tables().edition75Path;
    default:
        break;
    }
    return tables().smallPath;
}

qint64 tableSize(Table t)
{
    if (t >= Table::LongRow)
        return lazyTable(t).size;
    switch (t) {
    case Table::Large:
        return tables().largeSize;
    case Table::Realistic:
        return tables().realisticSize;
    case Table::Edition30:
        return tables().edition30Size;
    case Table::Edition75:
        return tables().edition75Size;
    default:
        break;
    }
    return tables().smallSize;
}

// These names serve as labels, as parts of the floors' case names and in file names, so a change
// here has to be matched wherever floors are registered.
const char* tableName(Table t)
{
    switch (t) {
    case Table::Large:
        return "large";
    case Table::Realistic:
        return "realistic";
    case Table::Edition30:
        return "30KB";
    case Table::Edition75:
        return "75KB";
    case Table::LongRow:
        return "longrow";
    case Table::Rows4k:
        return "4k";
    case Table::Rows100k:
        return "100k";
    case Table::Limit:
        return "256MiB";
    case Table::Rows1M:
        return "1M";
    case Table::Dense:
        return "dense";
    case Table::Small:
        break;
    }
    return "small";
}

// Call it after the timed loop, when the iteration count is final. The bytes processed become the
// bytes_per_second counter, whose presence tells the reporter to print MB/s.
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
        // Left uninitialized, so the timing does not include zeroing memory that read() fills
        // anyway.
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
        // The data is handed over only when complete. A file that shrank after fstat() yields
        // null, whereas an empty file yields a non-null pointer with size 0.
        if (done == std::size_t(info.st_size)) {
            file.data = std::move(data);
            file.size = done;
        }
    }
    ::close(fd);
    return file;
}

double timeDurableWrite(const QByteArray& bytes, const QString& folder)
{
    // Names no save's cleaning takes for its own.
    const QByteArray temp = QFile::encodeName(folder + "/.(TXT_Plancher)_Artraits.scp.tmp");
    const QByteArray target = QFile::encodeName(folder + "/(TXT_Plancher)_Artraits.scp");
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    bool ok = true;
    // Continues after a partial write and retries an interrupted one; any other result that is not
    // positive ends the loop as a failure.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n;
    }
    // The order matters: fsync() puts the bytes on disk before rename() gives them the final name.
    // A failed step skips those after it.
    ok = ok && ::fsync(fd) == 0 && ::rename(temp.constData(), target.constData()) == 0;
    ::close(fd);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return ok ? took.count() : -1;
}

void timeDurableWrites(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        const double took = timeDurableWrite(bytes, tables().folder);
        if (took < 0)
            state.SkipWithError("not written");
        // The current pass still finishes after SkipWithError(), so the -1 of a failure is raised
        // to 0 before it is reported as a time. The case must be registered with UseManualTime()
        // for this value to count.
        state.SetIterationTime(std::max(took, 0.0));
    }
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
