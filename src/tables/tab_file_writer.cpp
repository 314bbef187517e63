// The save side of Grid: the bytes of a table and their safe way to disk.
#include "grid.h"

#include "file_error_text.h"
#include "tab_file_reader.h"
#include "text_codec.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gildrake
{

namespace
{

const char Bom[] = "\xEF\xBB\xBF";

QString refusal(const QString& why)
{
    return QStringLiteral("Impossible d'enregistrer le tableau : %1").arg(why);
}

QString cellRefusal(int row, int col, const QString& why)
{
    return refusal(
        QStringLiteral("la cellule de la ligne %1, colonne %2 %3.").arg(row).arg(col).arg(why));
}

bool sameCells(const Grid& a, const Grid& b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    const int cols = std::max(a.columnCount(), b.columnCount());
    for (int r = 1; r <= a.rowCount(); ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (a.text(r, c) != b.text(r, c))
                return false;
        }
    }
    return true;
}

} // namespace

bool Grid::toBytes(QByteArray* out, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    QByteArray b;
    b.reserve(m_bytes.size() + qsizetype(m_strings.size()) * 4 + qsizetype(m_rows) * 2 + 8);
    if (m_bom)
        b.append(Bom, 3);
    const qsizetype contentStart = b.size();
    const bool utf8 = m_page == CodePage::Utf8;
    qsizetype lastRowStart = contentStart;
    int widestRow = 0;

    // Unedited stretches of the file, separators included, are copied in one piece.
    const char* file = m_bytes.constData();
    const qsizetype fileSize = m_bytes.size();
    qsizetype spanBegin = 0, spanEnd = -1; // spanEnd < 0: no stretch pending
    auto flush = [&] {
        if (spanEnd > spanBegin)
            b.append(file + spanBegin, spanEnd - spanBegin);
        spanEnd = -1;
    };
    auto outputSize = [&] { return b.size() + (spanEnd > spanBegin ? spanEnd - spanBegin : 0); };
    auto separator = [&](const char* sep, qsizetype n) {
        if (spanEnd >= 0 && spanEnd + n <= fileSize && std::memcmp(file + spanEnd, sep, n) == 0) {
            spanEnd += n;
            return;
        }
        flush();
        b.append(sep, n);
    };
    auto slice = [&](qsizetype offset, qsizetype length) {
        if (length == 0)
            return;
        if (spanEnd != offset) {
            flush();
            spanBegin = offset;
        }
        spanEnd = offset + length;
    };

    for (int r = 1; r <= m_rows; ++r) {
        lastRowStart = outputSize();
        const Cell* row = cellData() + size_t(r - 1) * size_t(m_cols);
        int count = std::min(m_fieldCounts[size_t(r - 1)], m_cols);
        for (int c = m_cols; c > count; --c) {
            const Cell& cell = row[c - 1];
            const bool empty =
                (cell.length & StringFlag) ? m_strings[cell.offset].isEmpty() : cell.length == 0;
            if (!empty) {
                count = c;
                break;
            }
        }
        widestRow = std::max(widestRow, count);
        for (int c = 1; c <= count; ++c) {
            if (c > 1)
                separator("\t", 1);
            const Cell& cell = row[c - 1];
            if (!(cell.length & StringFlag)) {
                // Slices were cut at tabs and line ends, so they go back as they came; only a
                // quoted field of an LF file may hold a tab, which no CR LF file can.
                if (!m_crlf && std::memchr(file + cell.offset, '\t', cell.length))
                    return fail(cellRefusal(r, c, QStringLiteral("contient une tabulation")));
                slice(cell.offset, cell.length);
                continue;
            }
            const QString& s = m_strings[cell.offset];
            if (s.contains(QLatin1Char('\t')))
                return fail(cellRefusal(r, c, QStringLiteral("contient une tabulation")));
            if (s.contains(QLatin1StringView("\r\n")))
                return fail(
                    cellRefusal(r, c, QStringLiteral("contient un retour à la ligne CR LF")));
            flush();
            if (!codec::append(m_page, s, b))
                return fail(
                    cellRefusal(r, c,
                                utf8 ? QStringLiteral("contient un caractère UTF-16 mal formé")
                                     : QStringLiteral("contient un caractère que l'encodage %1 "
                                                      "ne peut pas représenter")
                                           .arg(codePageName(m_page))));
        }
        if (r < m_rows || m_finalLineEnd)
            separator("\r\n", 2);
    }
    flush();
    if (size_t(m_rows) * size_t(std::max(widestRow, 1)) > TabFileReader::MaxCells)
        return fail(refusal(QStringLiteral("il compte trop de cellules pour être relu.")));

    if (m_rows > 0 && !m_finalLineEnd) {
        // Without a final line end an empty last row would vanish on reading.
        if (b.size() == lastRowStart) {
            b.append("\r\n", 2);
        } else if (m_rows == 1) {
            // A single row with no CR LF reads with LF rules, where an LF may end it and a
            // quote may take in a tab; keep the bytes as they are when they read back the
            // same, else close the row.
            Grid reread;
            if (!TabFileReader::parse(b, reread, m_page) || !sameCells(*this, reread))
                b.append("\r\n", 2);
        }
    }

    const char* content = b.constData() + contentStart;
    const qsizetype contentSize = b.size() - contentStart;
    const bool startsLikeBom = contentSize >= 3 && std::memcmp(content, Bom, 3) == 0;
    if (utf8) {
        // A text starting with U+FEFF needs a BOM before it, or reading would take it for one.
        if (!m_bom && startsLikeBom)
            b.prepend(Bom, 3);
    } else if (!m_bom) {
        // Read again without a page given, these bytes would be taken for UTF-8.
        if (startsLikeBom)
            return fail(refusal(QStringLiteral("son début serait pris pour une marque UTF-8 et "
                                               "le fichier serait relu autrement qu'en %1.")
                                    .arg(codePageName(m_page))));
        if (codec::classify(content, contentSize) == codec::ByteClass::ValidUtf8)
            return fail(refusal(QStringLiteral("ses caractères accentués seraient relus comme "
                                               "de l'UTF-8 et non comme du %1.")
                                    .arg(codePageName(m_page))));
    }
    if (out)
        *out = std::move(b);
    return true;
}

bool Grid::save(const QString& path, QString* error) const
{
    QByteArray bytes;
    if (!toBytes(&bytes, error))
        return false;
    QSaveFile file(path);
    // The system's error number says why in words the player can read; it is taken right
    // after the call that failed, before anything else can change it.
    auto fail = [&](int systemError) {
        if (error)
            *error = QStringLiteral("Impossible d'écrire le fichier : %1.")
                         .arg(fileErrorText(systemError, file.errorString()));
        file.cancelWriting();
        return false;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail(errno);
    // commit() alone lets a short write (a full disk) pass as success, so the bytes are
    // flushed and counted before the earlier file is replaced.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size())
        return fail(errno);
    errno = 0;
    if (!file.commit())
        return fail(errno);
    return true;
}

} // namespace gildrake
