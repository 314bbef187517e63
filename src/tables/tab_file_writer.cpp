// The bytes of a table and their safe way to disk.
#include "tab_file_writer.h"

#include "grid.h"

#include "tab_file_reader.h"
#include "text_codec.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

QString tooLargeRefusal()
{
    return refusal(QStringLiteral("il dépasserait les %1 Mio qu'un chargement accepte et ne "
                                  "pourrait pas être rouvert.")
                       .arg(MaxTableFileSize / (1024 * 1024)));
}

bool hasCloserInside(QByteArrayView t)
{
    // A quote followed by a tab or an LF, before the last byte, would close a quoted field early.
    for (qsizetype j = 1; j + 1 < t.size(); ++j) {
        if (t[j] == '"' && (t[j + 1] == '\t' || t[j + 1] == '\n'))
            return true;
    }
    return false;
}

// The rows of a table in one line-end form, with the cells the form cannot hold refused.
// Unedited stretches of the file, separators included, are copied in one piece.
class RowWriter
{
public:
    // With finalLineEnd the last row ends with a line end whatever the table was read with.
    RowWriter(const Grid& grid, bool crlf, bool finalLineEnd)
        : m_grid(grid), m_crlf(crlf), m_readCrLf(grid.crlfMode()), m_page(grid.codePage()),
          m_finalLineEnd(finalLineEnd), m_file(grid.fileBytes())
    {
    }

    // Appends the rows, or says why a cell does not fit the form.
    std::optional<QString> write(QByteArray& out)
    {
        m_out = &out;
        const int rows = m_grid.rowCount();
        const QByteArrayView lineEnd = m_crlf ? QByteArrayView("\r\n") : QByteArrayView("\n");
        for (m_row = 1; m_row <= rows; ++m_row) {
            const qsizetype rowStart = size();
            const int count = rowLength(m_row);
            const bool endsLine = m_row < rows || m_finalLineEnd;
            // An unedited row of a CR LF table goes back as it came, in one piece.
            const std::optional<QByteArrayView> asRead =
                m_crlf && m_readCrLf && count == m_grid.fieldCount(m_row) ? m_grid.rowAsRead(m_row)
                                                                          : std::nullopt;
            const bool written =
                asRead ? (slice(*asRead), true)
                       : m_grid.forEachStoredCell(m_row, count,
                                                  [&](int c, const Grid::StoredCell& stored) {
                                                      m_col = c;
                                                      if (c > 1)
                                                          separator("\t");
                                                      return cell(stored, endsLine && c == count);
                                                  });
            if (!written)
                return cellRefusal(m_row, m_col, m_why);
            // Without a line end after it an empty last row would vanish on reading.
            if (endsLine || size() == rowStart)
                separator(lineEnd);
            // Stopped before the stretch is copied: a table no load would take costs no copy.
            if (size() > MaxTableFileSize) {
                m_tooLarge = true;
                return tooLargeRefusal();
            }
        }
        flush();
        return std::nullopt;
    }

    bool tooLarge() const { return m_tooLarge; }

private:
    // Up to the larger of the fields it was read with and its last non-empty cell.
    int rowLength(int r) const
    {
        const int cols = m_grid.columnCount();
        int count = std::min(m_grid.fieldCount(r), cols);
        for (int c = cols; c > count; --c) {
            if (!m_grid.isEmptyText(r, c))
                return c;
        }
        return count;
    }

    // False, with m_why set, when the form cannot hold the cell.
    bool cell(const Grid::StoredCell& stored, bool endsLine)
    {
        QByteArrayView bytes = stored.bytes;
        if (stored.text) {
            if (!encode(*stored.text, &bytes))
                return false;
            if (!(m_crlf ? fitsCrLf(bytes) : fitsLf(bytes, endsLine)))
                return false;
        } else if (m_crlf != m_readCrLf) {
            // Cut with LF rules: only a quoted field can hold a tab, which CR LF cannot.
            if (bytes.contains('\t'))
                return refuse(QStringLiteral("contient une tabulation"));
        } else if (!m_crlf) {
            // Cut with the rules it is written with: only its quotes matter to later cells, and
            // a CR at its end once a row added after it gives it a line end.
            if (endsLine && bytes.endsWith('\r'))
                return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
            if (!quotes(bytes, bytes.size() >= 2 && bytes.startsWith('"') && bytes.endsWith('"')))
                return false;
        }
        if (!stored.text)
            slice(bytes);
        return true;
    }

    bool refuse(const QString& why)
    {
        m_why = why;
        return false;
    }

    // Appends an edited text in the table's page; `bytes` views what was written.
    bool encode(const QString& s, QByteArrayView* bytes)
    {
        if (s.contains(QLatin1StringView("\r\n")))
            return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
        flush();
        const qsizetype start = m_out->size();
        const CodePage page = m_page;
        if (!codec::append(page, s, *m_out))
            return refuse(page == CodePage::Utf8 || isUtf16(page)
                              ? QStringLiteral("contient un caractère UTF-16 mal formé")
                              : QStringLiteral("contient un caractère que l'encodage %1 ne "
                                               "peut pas représenter")
                                    .arg(codePageName(page)));
        *bytes = QByteArrayView(m_out->constData() + start, m_out->size() - start);
        return true;
    }

    static bool holdsCrLf(QByteArrayView t)
    {
        for (qsizetype i = t.indexOf('\r'); i >= 0 && i + 1 < t.size();
             i = t.indexOf('\r', i + 1)) {
            if (t[i + 1] == '\n')
                return true;
        }
        return false;
    }

    bool fitsCrLf(QByteArrayView t)
    {
        if (t.contains('\t'))
            return refuse(QStringLiteral("contient une tabulation"));
        if (holdsCrLf(t))
            return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
        return true;
    }

    // An LF file may hold no CR LF at all, and a tab or an LF only inside a quoted field that
    // closes at the cell's end.
    bool fitsLf(QByteArrayView t, bool endsLine)
    {
        if (holdsCrLf(t) || (endsLine && t.endsWith('\r')))
            return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
        const bool closed =
            t.size() >= 2 && t.startsWith('"') && t.endsWith('"') && !hasCloserInside(t);
        if (!closed && (t.contains('\t') || t.contains('\n')))
            return refuse(QStringLiteral("contient une tabulation ou un retour à la ligne hors "
                                         "d'un texte entre guillemets"));
        return quotes(t, closed);
    }

    // A quote read as an ordinary character stays one only while no later quote could close
    // it: no later cell may end with one.
    bool quotes(QByteArrayView t, bool closed)
    {
        if (t.endsWith('"') && m_openQuoteRow > 0)
            return refuse(QStringLiteral("fermerait les guillemets ouverts ligne %1, colonne %2")
                              .arg(m_openQuoteRow)
                              .arg(m_openQuoteCol));
        if (t.startsWith('"') && !closed && m_openQuoteRow == 0) {
            m_openQuoteRow = m_row;
            m_openQuoteCol = m_col;
        }
        return true;
    }

    qsizetype size() const
    {
        return m_out->size() + (m_spanEnd > m_spanBegin ? m_spanEnd - m_spanBegin : 0);
    }
    void flush()
    {
        if (m_spanEnd > m_spanBegin)
            m_out->append(m_file.data() + m_spanBegin, m_spanEnd - m_spanBegin);
        m_spanEnd = -1;
    }
    void separator(QByteArrayView sep)
    {
        // Compared byte by byte: one out-of-line comparison per cell costs more than the copy.
        const qsizetype n = sep.size();
        const char* file = m_file.data();
        const char* s = sep.data();
        if (m_spanEnd >= 0 && m_spanEnd + n <= m_file.size() && file[m_spanEnd] == s[0] &&
            (n == 1 || file[m_spanEnd + 1] == s[1])) {
            m_spanEnd += n;
            return;
        }
        flush();
        m_out->append(sep.data(), n);
    }
    void slice(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        const qsizetype offset = bytes.data() - m_file.data();
        if (m_spanEnd != offset) {
            flush();
            m_spanBegin = offset;
        }
        m_spanEnd = offset + bytes.size();
    }

    const Grid& m_grid;
    const bool m_crlf;
    const bool m_readCrLf;
    const CodePage m_page;
    const bool m_finalLineEnd;
    const QByteArrayView m_file;
    QByteArray* m_out = nullptr;
    qsizetype m_spanBegin = 0;
    qsizetype m_spanEnd = -1; // < 0: no stretch pending
    QString m_why;
    int m_openQuoteRow = 0; // a quote read as an ordinary character, 0 while none
    int m_openQuoteCol = 0;
    int m_row = 0;
    int m_col = 0;
    bool m_tooLarge = false;
};

// Mends or refuses what reading the written bytes back would take otherwise; heldSize is what
// the reader holds them as.
FileResult mendForReading(const Grid& grid, QByteArray& b, qsizetype heldSize)
{
    const TableForm& form = grid.form();
    const qsizetype contentStart = form.bom ? (isUtf16(form.page) ? 2 : 3) : 0;
    const char* content = b.constData() + contentStart;
    const qsizetype contentSize = b.size() - contentStart;
    const bool startsLikeBom = contentSize >= 3 && std::memcmp(content, Bom, 3) == 0;
    const bool likeUtf16 = !form.bom && utf16Mark(b.constData(), b.size()) != Utf16Mark::None;
    if (form.page == CodePage::Utf8) {
        // A text starting with U+FEFF, or like UTF-16, needs a BOM before it, or reading would
        // take it for one or refuse it.
        if (!form.bom && (startsLikeBom || likeUtf16))
            b.prepend(Bom, 3);
        // A byte that is no UTF-8 makes a table without a BOM read in another page.
        else if (!form.bom && !form.pageByHand &&
                 codec::classify(content, contentSize) == codec::ByteClass::Other)
            return {FileError::WouldReadOtherwise,
                    refusal(QStringLiteral("un de ses octets n'est pas de l'UTF-8 et le "
                                           "fichier serait relu dans un autre encodage."))};
    } else if (!form.bom) {
        if (likeUtf16)
            return {FileError::WouldReadOtherwise,
                    refusal(QStringLiteral("son début serait pris pour de l'UTF-16 et le fichier "
                                           "serait relu autrement qu'en %1.")
                                .arg(codePageName(form.page)))};
        // Read again without a page given, these bytes would be taken for UTF-8.
        if (startsLikeBom)
            return {FileError::WouldReadOtherwise,
                    refusal(QStringLiteral("son début serait pris pour une marque UTF-8 et le "
                                           "fichier serait relu autrement qu'en %1.")
                                .arg(codePageName(form.page)))};
        // A page the player chose reads these bytes again when chosen again.
        if (!form.pageByHand &&
            codec::classify(content, contentSize) == codec::ByteClass::ValidUtf8)
            return {FileError::WouldReadOtherwise,
                    refusal(QStringLiteral("ses caractères accentués seraient relus comme de "
                                           "l'UTF-8 et non comme du %1.")
                                .arg(codePageName(form.page)))};
    }
    if (b.size() > MaxTableFileSize)
        return {FileError::TooLarge, tooLargeRefusal()};
    const qint64 rows = grid.rowCount();
    if (tableShapeCost(rows, rows * grid.columnCount(), grid.columnCount()) >
        tableBudget(b.size(), heldSize))
        return {FileError::WouldReadOtherwise,
                refusal(QStringLiteral("il compte trop de cellules pour être relu."))};
    return {};
}

} // namespace

FileResult writeTable(const Grid& grid, QByteArray* out)
{
    const TableForm& form = grid.form();
    const int rows = grid.rowCount();
    QByteArray b;
    bool tooLarge = false;
    auto attempt = [&](bool crlf, bool closeLastRow) {
        b.clear();
        b.reserve(grid.fileBytes().size() + qsizetype(rows) * 2 + 64);
        if (form.bom && !isUtf16(form.page))
            b.append(Bom, 3);
        RowWriter writer(grid, crlf, form.finalLineEnd || closeLastRow);
        std::optional<QString> why = writer.write(b);
        tooLarge = writer.tooLarge();
        return why;
    };

    // A single row without a line end holds no CR LF, so it reads with LF rules whatever its
    // table was read with; when those cannot hold it, the row is closed with a CR LF.
    const bool lfRead = !form.crlf || (rows == 1 && !form.finalLineEnd);
    std::optional<QString> why = attempt(!lfRead, false);
    // Cells the LF form cannot hold go out in the game's CR LF form, which holds them; it is
    // never the shorter of the two.
    if (why && !tooLarge && lfRead) {
        std::optional<QString> again = attempt(true, rows == 1 && !form.finalLineEnd);
        if (!again || tooLarge)
            why = std::move(again);
    }
    if (why)
        return {tooLarge ? FileError::TooLarge : FileError::CellNotWritable, *why};
    const qsizetype heldSize = b.size();
    if (isUtf16(form.page)) {
        // Written as the UTF-8 it is held as, then put back into its own form.
        const bool bigEndian = form.page == CodePage::Utf16Be;
        QByteArray wide;
        wide.reserve(2 + 2 * b.size());
        wide.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
        if (!codec::utf8ToUtf16(b, bigEndian, wide))
            return {FileError::CellNotWritable,
                    refusal(QStringLiteral("un de ses textes n'est pas de l'UTF-16 valide."))};
        b = std::move(wide);
    }
    FileResult mended = mendForReading(grid, b, heldSize);
    if (mended.ok() && out)
        *out = std::move(b);
    return mended;
}

FileResult saveTable(const Grid& grid, const QString& path, Overwrite overwrite)
{
    QByteArray bytes;
    if (FileResult written = writeTable(grid, &bytes); !written.ok())
        return written;
    return commitFile(path, bytes, overwrite);
}

} // namespace gildrake
