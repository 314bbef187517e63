#include "tab_file_reader.h"

#include "code_page_detection.h"
#include "file_error_text.h"
#include "piece_source.h"
#include "tab_cut.h"
#include "tab_grammar.h"
#include "table_budget.h"
#include "text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace gildrake
{

namespace
{

using grammar::Collector;
using grammar::Counter;
using grammar::cutInMemory;
using grammar::Cutter;
using grammar::expectedShape;
using grammar::ExpectedShape;
using grammar::HighBytes;

bool startsWithBom(const char* d, qsizetype n)
{
    return n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0;
}

} // namespace

Utf16Mark utf16Mark(const char* d, qsizetype n)
{
    const auto* u = reinterpret_cast<const unsigned char*>(d);
    if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return Utf16Mark::Le;
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return Utf16Mark::Be;
    const qsizetype sample = std::min(n, Utf16Sample);
    if (sample < 2)
        return Utf16Mark::None;
    bool le = true, be = true;
    for (qsizetype i = 0; i < sample && (le || be); ++i) {
        const bool nul = u[i] == 0;
        le = le && nul == (i % 2 == 1);
        be = be && nul == (i % 2 == 0);
    }
    return le || be ? Utf16Mark::WithoutBom : Utf16Mark::None;
}

namespace
{

// readsAsUtf8() of the bytes, counted a block at a time. Once a stray byte is seen, the count
// of all the non-ASCII bytes tells when the rest, even all inside sequences, could no longer
// make the share: a table in a single-byte page is known from its first stretch.
bool bytesReadAsUtf8(const char* d, qsizetype n, HighBytes known, bool avx2, bool* ascii)
{
    const qint64 knownNonAscii = known.all;
    if (knownNonAscii == 0) {
        *ascii = true;
        return false;
    }
    // A sequence is one lead byte and one to three continuations: when even every lead and
    // continuation inside one could not make the share, the order of the bytes cannot either.
    // Most accented letters of the single-byte pages are leads, so such a table is known here.
    if (knownNonAscii > 0 && known.continuations >= 0) {
        const qint64 inSequencesAtMost =
            std::min(2 * known.continuations, 4 * (knownNonAscii - known.continuations));
        if (100 * inSequencesAtMost < MinUtf8Percent * knownNonAscii) {
            *ascii = false;
            return false;
        }
    }
    // Small blocks when the total is known: the first stray byte then decides at once.
    const qsizetype Block = knownNonAscii > 0 ? 4 * 1024 : 64 * 1024;
    if (knownNonAscii > 0) {
        // Text in a single-byte page shows it by bytes that their neighbours alone make stray,
        // found faster than the sequences are counted; while they keep above the share a UTF-8
        // table may hold, they are enough.
        codec::LoneCount lone;
        for (qsizetype from = 0; from < n;) {
            const qsizetype to = std::min(n, from + Block);
            const codec::LoneCount block = codec::countStrayByNeighbours(d, n, from, to, avx2);
            lone.nonAscii += block.nonAscii;
            lone.stray += block.stray;
            from = to;
            if (100 * lone.stray > (100 - MinUtf8Percent) * knownNonAscii) {
                *ascii = false;
                return false;
            }
            if (100 * lone.stray < (100 - MinUtf8Percent) * lone.nonAscii)
                break; // reads like UTF-8 so far: counted in full below
        }
    }
    codec::Utf8Count seen;
    qint64 nonAscii = -1; // of all the bytes, once counted
    for (qsizetype from = 0; from < n;) {
        // A block ends before an ASCII byte, so no sequence is cut between two.
        qsizetype to = std::min(n, from + Block);
        while (to < n && static_cast<unsigned char>(d[to]) >= 0x80)
            ++to;
        seen += codec::countUtf8(d + from, to - from);
        from = to;
        if (seen.inSequences == seen.nonAscii)
            continue;
        if (nonAscii < 0)
            nonAscii = knownNonAscii >= 0
                           ? knownNonAscii
                           : seen.nonAscii + codec::countNonAscii(d + from, n - from);
        const qint64 unseen = nonAscii - seen.nonAscii;
        if (!readsAsUtf8({seen.sequences + unseen / 2, seen.inSequences + unseen, nonAscii})) {
            *ascii = false;
            return false;
        }
    }
    *ascii = seen.nonAscii == 0;
    return readsAsUtf8(seen);
}

// known: the bytes of 0x80 and above from start on, as far as they were counted.
CodePage pageOf(const char* d, qsizetype start, qsizetype n, bool bom, HighBytes known,
                CutPath path)
{
    if (bom)
        return CodePage::Utf8;
    bool ascii = false;
    if (bytesReadAsUtf8(d + start, n - start, known, path == CutPath::Avx2, &ascii))
        return CodePage::Utf8;
    if (ascii)
        return CodePage::Windows1252;
    return detectSingleBytePage(
        nonAsciiFields(QByteArrayView(d + start, n - start), MaxDetectionSample));
}

FileResult refusal(FileError kind, const QString& text)
{
    return {kind, text};
}

} // namespace

bool readsAsUtf8(const codec::Utf8Count& count)
{
    if (count.nonAscii == 0)
        return false;
    return count.inSequences == count.nonAscii ||
           (count.sequences >= MinUtf8Sequences &&
            100 * count.inSequences >= MinUtf8Percent * count.nonAscii);
}

namespace
{

FileResult tooManyCells(qint64 fileSize)
{
    return refusal(FileError::TooManyCells,
                   QStringLiteral("Le fichier compte trop de cellules ou de lignes pour être "
                                  "ouvert : les lire demanderait plus de %1 Mio de mémoire.")
                       .arg(tableBudget(fileSize) / MiB));
}

FileResult utf16WithoutBom()
{
    return refusal(FileError::Encoding,
                   QStringLiteral("Le fichier semble écrit en UTF-16 sans marque d'ordre des "
                                  "octets (BOM) : il ne peut pas être lu ainsi. Enregistrez-le en "
                                  "UTF-16 avec BOM, en UTF-8 ou dans l'encodage Windows du jeu."));
}

FileResult malformedUtf16(CodePage page)
{
    return refusal(FileError::Encoding,
                   QStringLiteral("Le fichier commence par la marque de l'%1 mais n'est pas de "
                                  "l'UTF-16 valide : il contient une moitié de paire de "
                                  "substitution isolée ou un octet de trop.")
                       .arg(codePageName(page)));
}

// Cuts the bytes held (a file's own, or the UTF-8 a UTF-16 file is held as) from `start` on;
// the line-end mode and the final line end are found here, and the page when findPage; the rest
// of the form is given.
ReadTable cutTable(const QByteArray& held, qsizetype start, qint64 fileSize, TableForm form,
                   bool findPage, CutPath path)
{
    const char* d = held.constData();
    const qsizetype n = held.size();
    form.crlf =
        std::string_view(d + start, size_t(n - start)).find("\r\n") != std::string_view::npos;

    auto table = std::make_shared<ParsedTable>();
    const ExpectedShape expected = expectedShape(d + start, n - start);
    Collector collector(fileSize, n, expected.fields, expected.rows, start, form.crlf ? 2 : 1);
    HighBytes high;
    if (!cutInMemory(d, start, n, form.crlf, path, collector, &form.finalLineEnd, &high) ||
        collector.tooLarge() || !collector.finish(*table))
        return {tooManyCells(fileSize), nullptr};
    // After the cut, which counts what the page's finding needs on the way.
    if (findPage)
        form.page = pageOf(d, start, n, form.bom, high, path);
    table->bytes = held;
    table->form = form;
    return {{}, std::move(table)};
}

} // namespace

ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page)
{
    return readTable(bytes, page, fastestCutPath());
}

FileResult readingOutOfMemory()
{
    return refusal(FileError::Unreadable,
                   QStringLiteral("Impossible de lire le fichier : mémoire insuffisante."));
}

namespace
{

ReadTable readHeld(const QByteArray& bytes, std::optional<CodePage> page, CutPath path)
{
    if (!cutPathAvailable(path))
        path = fastestCutPath();
    if (bytes.size() > MaxTableFileSize)
        return {refusal(FileError::TooLarge,
                        QStringLiteral("Le fichier est trop volumineux pour être ouvert (%1 Mio "
                                       "au plus).")
                            .arg(MaxTableFileSize / MiB)),
                nullptr};
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    TableForm form;
    switch (utf16Mark(d, n)) {
    case Utf16Mark::WithoutBom:
        return {utf16WithoutBom(), nullptr};
    case Utf16Mark::Le:
    case Utf16Mark::Be: {
        // The BOM decides, whatever page was given; the table is held as UTF-8.
        form.page = utf16Mark(d, n) == Utf16Mark::Be ? CodePage::Utf16Be : CodePage::Utf16Le;
        form.bom = true;
        codec::Utf16ToUtf8 converter(form.page == CodePage::Utf16Be);
        QByteArray utf8;
        utf8.reserve(codec::Utf16ToUtf8::maxOut(n - 2)); // only the pages written cost memory
        if (!converter.feed(d + 2, n - 2, utf8) || !converter.finish())
            return {malformedUtf16(form.page), nullptr};
        utf8.squeeze();
        return cutTable(utf8, 0, n, form, false, path);
    }
    case Utf16Mark::None:
        break;
    }
    form.bom = startsWithBom(d, n);
    const qsizetype start = form.bom ? 3 : 0;
    // UTF-16 is known by its BOM alone.
    form.pageByHand = page.has_value() && !isUtf16(*page);
    if (form.pageByHand)
        form.page = *page;
    return cutTable(bytes, start, n, form, !form.pageByHand, path);
}

} // namespace

// Memory that runs out holding the table is told like any other reason a file cannot be read.
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page, CutPath path)
{
    try {
        return readHeld(bytes, page, path);
    } catch (const std::bad_alloc&) {
        return {readingOutOfMemory(), nullptr};
    }
}

ReadTable readTableFile(const QString& path, std::optional<CodePage> page)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {
            refusal(
                FileError::Missing,
                QStringLiteral("Impossible de lire le fichier : il n'existe pas (%1).").arg(path)),
            nullptr};
    if (!info.isFile())
        return {refusal(FileError::NotAFile,
                        QStringLiteral("Impossible de lire le fichier : ce n'est pas un "
                                       "fichier (%1).")
                            .arg(path)),
                nullptr};
    if (info.size() > MaxTableFileSize)
        return {refusal(FileError::TooLarge,
                        QStringLiteral("Le fichier est trop volumineux pour être ouvert : %1 "
                                       "(%2 Mio au plus).")
                            .arg(path)
                            .arg(MaxTableFileSize / MiB)),
                nullptr};
    QFile file(path);
    auto unreadable = [&](int systemError) {
        return ReadTable{refusal(FileError::Unreadable,
                                 QStringLiteral("Impossible de lire le fichier : %1.")
                                     .arg(fileErrorText(systemError, file.errorString()))),
                         nullptr};
    };
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(errno);
    if (info.size() > CountedFirstFileSize) {
        DeviceSource source(file);
        if (FileResult counted = precheckTable(source, info.size()); !counted.ok())
            return {counted, nullptr};
        file.seek(0);
    }
    errno = 0;
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return {readingOutOfMemory(), nullptr};
    }
    if (file.error() != QFileDevice::NoError)
        return unreadable(errno);
    return readTable(bytes, page);
}

namespace
{

// The shape of the table a source holds from `start` on.
TableShape countShape(PieceSource& source, qint64 fileSize, qint64 start)
{
    bool crlf = false;
    bool previousCr = false;
    source.stream(start, [&](const char* data, qsizetype size, qint64) {
        crlf = (previousCr && data[0] == '\n') ||
               std::string_view(data, size_t(size)).find("\r\n") != std::string_view::npos;
        previousCr = data[size - 1] == '\r';
        return !crlf;
    });

    Counter counter{fileSize, 0};
    Cutter<Counter> cutter(crlf, start, counter, fastestCutPath());
    for (qint64 from = start;;) {
        qint64 end = from;
        source.stream(from, [&](const char* data, qsizetype size, qint64 pos) {
            end = pos + size;
            counter.held = std::max(counter.held, end);
            return cutter.feed(data, size, pos);
        });
        if (cutter.stopped() || cutter.finish(end))
            break;
        from = cutter.resumeAt();
    }
    // Held bytes known in full only now: what they take from the budget counts once more.
    if (!counter.tooLarge && counter.over(counter.rows, counter.widest))
        counter.tooLarge = true;
    return {counter.rows, counter.widest, counter.tooLarge};
}

} // namespace

FileResult precheckTable(PieceSource& source, qint64 fileSize, TableShape* shape)
{
    QByteArray head;
    source.stream(0, [&](const char* data, qsizetype size, qint64) {
        head.append(data, std::min(size, Utf16Sample - head.size()));
        return head.size() < Utf16Sample;
    });
    TableShape counted;
    switch (utf16Mark(head.constData(), head.size())) {
    case Utf16Mark::WithoutBom:
        return utf16WithoutBom();
    case Utf16Mark::Le:
    case Utf16Mark::Be: {
        const bool bigEndian = utf16Mark(head.constData(), head.size()) == Utf16Mark::Be;
        Utf16Source utf8(source, bigEndian);
        counted = countShape(utf8, fileSize, 0);
        if (utf8.malformed() && !counted.tooLarge)
            return malformedUtf16(bigEndian ? CodePage::Utf16Be : CodePage::Utf16Le);
        break;
    }
    case Utf16Mark::None:
        counted =
            countShape(source, fileSize, startsWithBom(head.constData(), head.size()) ? 3 : 0);
        break;
    }
    if (shape)
        *shape = counted;
    return counted.tooLarge ? tooManyCells(fileSize) : FileResult{};
}

TableShape measureTable(QIODevice& file, qint64 fileSize, qsizetype pieceSize)
{
    DeviceSource source(file, 0, -1, pieceSize);
    TableShape shape;
    precheckTable(source, fileSize, &shape);
    file.seek(0);
    return shape;
}

} // namespace gildrake
