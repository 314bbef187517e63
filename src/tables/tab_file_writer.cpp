// The bytes of a table, handed to a sink or held in memory.
#include "tab_file_writer.h"

#include "grid.h"
#include "stored_table.h"

#include "tab_file_reader.h"
#include "text_codec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace gildrake
{

namespace
{

const char Bom[] = "\xEF\xBB\xBF";

// No piece handed on, and no buffer of the writer, is longer, whatever the table's rows or cells.
constexpr qsizetype PieceSize = 1 << 20;
// Pieces the sink takes at once, PieceSize at most in all.
constexpr size_t MaxBatch = 256;
// An unedited stretch shorter than this is copied beside the edits around it, rather than
// handed on by itself.
constexpr qsizetype CopiedStretch = 64;

// Where to cut bytes at most `at` into them so that no UTF-8 character is split: never before
// a continuation byte, of which a character has at most three. Bytes that are no UTF-8 are cut
// so that what the halves say of their class is what the whole says.
qsizetype characterCut(QByteArrayView bytes, qsizetype at)
{
    if (at >= bytes.size())
        return bytes.size();
    for (int back = 0; back < 3 && at > 0 && (uchar(bytes[at]) & 0xC0) == 0x80; ++back)
        --at;
    return at;
}

FileResult outOfMemory()
{
    return {FileError::Unwritable,
            QStringLiteral("Impossible d'écrire le fichier : mémoire insuffisante.")};
}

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

bool hasCloserInside(QStringView t)
{
    // A quote followed by a tab or an LF, before the last character, would close a quoted field
    // early.
    for (qsizetype j = 1; j + 1 < t.size(); ++j) {
        if (t[j] == u'"' && (t[j + 1] == u'\t' || t[j + 1] == u'\n'))
            return true;
    }
    return false;
}

// Mends or refuses what reading the written bytes back would take otherwise, as the pieces go
// by: a table's bytes are never held whole, and the sink takes them PieceSize at most at a
// time. What its start says is decided from its first Utf16Sample bytes, which wait until
// then; what its bytes say of UTF-8, at the end.
class TableOutput
{
public:
    TableOutput(const StoredTable& table, ByteSink& sink)
        : m_form(table.form()), m_rows(table.rowCount()), m_cols(table.columnCount()), m_sink(sink)
    {
        m_batch.reserve(MaxBatch);
    }

    // A fresh start, with a BOM in the table's own form when it has one.
    bool begin()
    {
        // A second form starts the sink over; a fresh one has nothing to forget.
        const bool restart = m_size > 0;
        m_held = m_size = 0;
        m_head.clear();
        m_headDecided = m_form.bom; // with a BOM the start says nothing more
        m_utf8 = {};
        m_checkUtf8 = false;
        m_refusal = {};
        m_batch.clear();
        m_batchBytes = 0;
        if (restart && !m_sink.restart())
            return fail({FileError::Unwritable, QString()});
        if (isUtf16(m_form.page))
            return passOn(m_form.page == CodePage::Utf16Be ? QByteArrayView("\xFE\xFF", 2)
                                                           : QByteArrayView("\xFF\xFE", 2));
        if (m_form.bom) {
            m_held += 3;
            return passOn(QByteArrayView(Bom, 3));
        }
        return true;
    }

    // Bytes of the rows, in pieces of any length that end between two characters and need
    // only last the call; false once refused.
    bool put(std::span<const QByteArrayView> pieces)
    {
        for (QByteArrayView piece : pieces) {
            if (!m_refusal.ok())
                return false;
            m_held += piece.size();
            if (!m_headDecided) {
                // The start and the rest of its last character wait; what follows goes on.
                const qsizetype taken = characterCut(piece, Utf16Sample - m_head.size() + 3);
                m_head.append(piece.first(taken));
                piece = piece.sliced(taken);
                if (m_head.size() < Utf16Sample)
                    continue;
                if (!decideHead())
                    return false;
            }
            if (!convert(piece))
                return false;
        }
        return send();
    }

    // Once every row was put: the bytes are in the sink, or the result says why not.
    FileResult finish()
    {
        if (m_refusal.ok() && !m_headDecided)
            decideHead();
        if (m_refusal.ok())
            send();
        if (!m_refusal.ok())
            return m_refusal;
        const bool readsAsUtf8 = gildrake::readsAsUtf8(m_utf8);
        if (m_checkUtf8 && m_form.page == CodePage::Utf8 && !readsAsUtf8 && m_utf8.nonAscii > 0)
            return refused(FileError::WouldReadOtherwise,
                           QStringLiteral("trop de ses octets ne sont pas de l'UTF-8 et le "
                                          "fichier serait relu dans un autre encodage."));
        if (m_checkUtf8 && m_form.page != CodePage::Utf8 && readsAsUtf8)
            return refused(FileError::WouldReadOtherwise,
                           QStringLiteral("ses caractères accentués seraient relus comme de "
                                          "l'UTF-8 et non comme du %1.")
                               .arg(codePageName(m_form.page)));
        if (m_size > MaxTableFileSize)
            return {FileError::TooLarge, tooLargeRefusal()};
        if (tableShapeCost(m_rows, m_rows * m_cols, m_cols) > tableBudget(m_size, m_held))
            return refused(FileError::WouldReadOtherwise,
                           QStringLiteral("il compte trop de cellules pour être relu."));
        return {};
    }

private:
    FileResult refused(FileError kind, const QString& why) const { return {kind, refusal(why)}; }
    bool fail(FileResult result)
    {
        m_refusal = std::move(result);
        return false;
    }

    // Without a BOM, a table's start can make it read as another encoding than its own.
    bool decideHead()
    {
        m_headDecided = true;
        const bool startsLikeBom = m_head.startsWith(QByteArrayView(Bom, 3));
        const bool likeUtf16 = utf16Mark(m_head.constData(), m_head.size()) != Utf16Mark::None;
        if (m_form.page == CodePage::Utf8) {
            // A text starting with U+FEFF, or like UTF-16, needs a BOM before it, or reading
            // would take it for one or refuse it.
            if (startsLikeBom || likeUtf16) {
                if (!passOn(QByteArrayView(Bom, 3)))
                    return false;
            } else {
                // Too many bytes that are no UTF-8 make a table without a BOM read in another
                // page.
                m_checkUtf8 = !m_form.pageByHand;
            }
        } else {
            if (likeUtf16)
                return fail(refused(FileError::WouldReadOtherwise,
                                    QStringLiteral("son début serait pris pour de l'UTF-16 et le "
                                                   "fichier serait relu autrement qu'en %1.")
                                        .arg(codePageName(m_form.page))));
            // Read again without a page given, these bytes would be taken for UTF-8.
            if (startsLikeBom)
                return fail(refused(FileError::WouldReadOtherwise,
                                    QStringLiteral("son début serait pris pour une marque UTF-8 "
                                                   "et le fichier serait relu autrement qu'en %1.")
                                        .arg(codePageName(m_form.page))));
            // A page the player chose reads these bytes again when chosen again.
            m_checkUtf8 = !m_form.pageByHand;
        }
        const QByteArray head = std::move(m_head);
        m_head.clear();
        return convert(head) && send();
    }

    // Cut between characters, so that the class and the conversion see whole ones; UTF-16 in
    // halves, as it takes up to two bytes for each byte held.
    bool convert(QByteArrayView bytes)
    {
        const bool wide = isUtf16(m_form.page);
        while (!bytes.isEmpty()) {
            const qsizetype n = characterCut(bytes, wide ? PieceSize / 2 : PieceSize);
            const QByteArrayView piece = bytes.first(n);
            bytes = bytes.sliced(n);
            if (m_checkUtf8)
                m_utf8 += codec::countUtf8(piece.data(), piece.size());
            if (!wide) {
                if (!passOn(piece))
                    return false;
                continue;
            }
            // Written as the UTF-8 it is held as, then put back into its own form.
            m_wide.resize(0);
            if (!codec::utf8ToUtf16(piece, m_form.page == CodePage::Utf16Be, m_wide))
                return fail(
                    refused(FileError::CellNotWritable,
                            QStringLiteral("un de ses textes n'est pas de l'UTF-16 valide.")));
            if (!passOn(m_wide) || !send())
                return false;
        }
        return true;
    }

    // Past the load limit the bytes are only counted: the table is refused at the end. The
    // bytes wait in the batch, so they must last until send().
    bool passOn(QByteArrayView bytes)
    {
        m_size += bytes.size();
        if (m_size > MaxTableFileSize || bytes.isEmpty())
            return true;
        if ((m_batchBytes + bytes.size() > PieceSize || m_batch.size() == MaxBatch) && !send())
            return false;
        m_batch.push_back(bytes);
        m_batchBytes += bytes.size();
        return true;
    }
    bool send()
    {
        if (m_batch.empty())
            return m_refusal.ok();
        const bool taken = m_sink.putAll(m_batch);
        m_batch.clear();
        m_batchBytes = 0;
        return taken || fail({FileError::Unwritable, QString()});
    }

    const TableForm m_form;
    const qint64 m_rows;
    const qint64 m_cols;
    ByteSink& m_sink;
    qint64 m_held = 0; // the bytes written as the table is held (UTF-8 for UTF-16)
    qint64 m_size = 0; // the bytes handed to the sink
    QByteArray m_head;
    bool m_headDecided = false;
    bool m_checkUtf8 = false; // whether what the bytes hold of UTF-8 can change their page
    codec::Utf8Count m_utf8;
    QByteArray m_wide;
    std::vector<QByteArrayView> m_batch;
    qsizetype m_batchBytes = 0;
    FileResult m_refusal;
};

// The rows of a table in one line-end form, with the cells the form cannot hold refused.
// Unedited stretches of the file, separators included, are handed on as they lie in it; the
// rest goes through a buffer of PieceSize at most. Both wait as a list of pieces, handed on
// together between two rows once PieceSize is reached, and before the buffer would overflow.
class RowWriter
{
public:
    // With finalLineEnd the last row ends with a line end whatever the table was read with.
    RowWriter(const StoredTable& table, bool crlf, bool finalLineEnd, TableOutput& output)
        : m_table(table), m_crlf(crlf), m_readCrLf(table.crlfMode()), m_page(table.codePage()),
          m_finalLineEnd(finalLineEnd), m_file(table.fileBytes()), m_output(output)
    {
    }

    // Hands the rows on, or says why a cell does not fit the form. Stops early, with nothing
    // to say, once the output refused the bytes.
    std::optional<QString> write()
    {
        m_out = &m_buffer;
        // Taken once, whole: a save short of memory fails before its first byte.
        m_buffer.reserve(std::min(PieceSize, m_file.size() + 4096));
        m_pieces.reserve(MaxBatch);
        m_views.reserve(MaxBatch);
        const int rows = m_table.rowCount();
        const QByteArrayView lineEnd = m_crlf ? QByteArrayView("\r\n") : QByteArrayView("\n");
        const bool readsParse = m_table.readsParse();
        const std::vector<int> editedColumns = m_table.editedColumns();
        for (m_row = 1; m_row <= rows; ++m_row) {
            const qsizetype rowStart = size();
            const int count = rowLength(m_row);
            const bool endsLine = m_row < rows || m_finalLineEnd;
            // A row of a CR LF table goes back as it came but for its edited cells; its line
            // end follows it in the file.
            const bool asRead =
                m_crlf && m_readCrLf && readsParse && count == m_table.fieldCount(m_row);
            const bool withLineEnd = asRead && m_row < rows;
            const bool written =
                asRead ? m_table.forEachStretch(
                             m_row, count, editedColumns, withLineEnd,
                             [&](QByteArrayView bytes) {
                                 slice(bytes);
                                 return true;
                             },
                             [&](int c, const QString& text) {
                                 m_col = c;
                                 return cell({QByteArrayView(), &text}, endsLine && c == count);
                             })
                       : m_table.forEachStoredCell(
                             m_row, count, [&](int c, const StoredTable::StoredCell& stored) {
                                 m_col = c;
                                 if (c > 1)
                                     separator("\t");
                                 return cell(stored, endsLine && c == count);
                             });
            if (!written)
                return cellRefusal(m_row, m_col, m_why);
            // Without a line end after it an empty last row would vanish on reading.
            if (!withLineEnd && (endsLine || size() == rowStart))
                separator(lineEnd);
            // Stopped before the stretch is copied: a table no load would take costs no copy.
            if (size() > MaxTableFileSize) {
                m_tooLarge = true;
                return tooLargeRefusal();
            }
            if ((size() - m_handedOn >= PieceSize && !handOn()) || m_refusedOutput)
                return std::nullopt;
        }
        handOn();
        return std::nullopt;
    }

    bool tooLarge() const { return m_tooLarge; }

private:
    // Up to the larger of the fields it was read with and its last non-empty cell.
    int rowLength(int r) const
    {
        const int cols = m_table.columnCount();
        int count = std::min(m_table.fieldCount(r), cols);
        for (int c = cols; c > count; --c) {
            if (!m_table.isEmptyText(r, c))
                return c;
        }
        return count;
    }

    // False, with m_why set, when the form cannot hold the cell.
    bool cell(const StoredTable::StoredCell& stored, bool endsLine)
    {
        // ASCII is the same bytes in every page a table is held in, so a text's separators and
        // quotes are those of its bytes.
        if (stored.text) {
            const QString& text = *stored.text;
            return encodable(text) && (m_crlf ? fitsCrLf(text) : fitsLf(text, endsLine)) &&
                   encode(text);
        }
        const QByteArrayView bytes = stored.bytes;
        if (m_crlf != m_readCrLf) {
            // Cut with LF rules: only a quoted field can hold a tab, which CR LF cannot.
            if (bytes.contains('\t'))
                return refuse(QStringLiteral("contient une tabulation"));
        } else if (!m_crlf) {
            // Cut with the rules it is written with: only its quotes matter to later cells, and
            // a CR at its end once a row added after it gives it a line end.
            if (endsLine && bytes.endsWith('\r'))
                return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
            if (!quotes(bytes.startsWith('"'), bytes.endsWith('"'),
                        bytes.size() >= 2 && bytes.startsWith('"') && bytes.endsWith('"')))
                return false;
        }
        slice(bytes);
        return true;
    }

    bool refuse(const QString& why)
    {
        m_why = why;
        return false;
    }

    // An edited text holds no CR LF, in any form, and only characters its page has.
    bool encodable(const QString& s)
    {
        if (s.contains(QLatin1StringView("\r\n")))
            return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
        return codec::canEncode(m_page, s) || unencodable();
    }
    bool unencodable()
    {
        return refuse(m_page == CodePage::Utf8 || isUtf16(m_page)
                          ? QStringLiteral("contient un caractère UTF-16 mal formé")
                          : QStringLiteral("contient un caractère que l'encodage %1 ne peut "
                                           "pas représenter")
                                .arg(codePageName(m_page)));
    }

    // Appends an encodable text in the table's page, a part at a time, so that a huge one is
    // never held whole in the buffer; a pair of surrogates stays in one part.
    bool encode(QStringView s)
    {
        // A unit gives three bytes at most.
        constexpr qsizetype Part = PieceSize / 4;
        flush();
        for (qsizetype from = 0; from < s.size();) {
            qsizetype n = std::min(s.size() - from, Part);
            if (from + n < s.size() && s[from + n - 1].isHighSurrogate() &&
                s[from + n].isLowSurrogate())
                --n;
            makeRoom(3 * n);
            if (!codec::append(m_page, s.sliced(from, n), *m_out))
                return unencodable();
            from += n;
        }
        return true;
    }

    bool fitsCrLf(QStringView t)
    {
        if (t.contains(QLatin1Char('\t')))
            return refuse(QStringLiteral("contient une tabulation"));
        return true;
    }

    // An LF file may hold no CR LF at all, and a tab or an LF only inside a quoted field that
    // closes at the cell's end.
    bool fitsLf(QStringView t, bool endsLine)
    {
        if (endsLine && t.endsWith(QLatin1Char('\r')))
            return refuse(QStringLiteral("contient un retour à la ligne CR LF"));
        const bool opens = t.startsWith(QLatin1Char('"'));
        const bool ends = t.endsWith(QLatin1Char('"'));
        const bool closed = t.size() >= 2 && opens && ends && !hasCloserInside(t);
        if (!closed && (t.contains(QLatin1Char('\t')) || t.contains(QLatin1Char('\n'))))
            return refuse(QStringLiteral("contient une tabulation ou un retour à la ligne hors "
                                         "d'un texte entre guillemets"));
        return quotes(opens, ends, closed);
    }

    // A quote read as an ordinary character stays one only while no later quote could close
    // it: no later cell may end with one.
    bool quotes(bool opens, bool ends, bool closed)
    {
        if (ends && m_openQuoteRow > 0)
            return refuse(QStringLiteral("fermerait les guillemets ouverts ligne %1, colonne %2")
                              .arg(m_openQuoteRow)
                              .arg(m_openQuoteCol));
        if (opens && !closed && m_openQuoteRow == 0) {
            m_openQuoteRow = m_row;
            m_openQuoteCol = m_col;
        }
        return true;
    }

    qsizetype size() const
    {
        return m_handedOn + m_waiting + m_out->size() - m_bufferMark +
               (m_spanEnd > m_spanBegin ? m_spanEnd - m_spanBegin : 0);
    }
    // The bytes the buffer took since its last piece become a piece.
    void closeBufferPiece()
    {
        const qsizetype n = m_out->size() - m_bufferMark;
        if (n == 0)
            return;
        m_pieces.push_back({true, m_bufferMark, n});
        m_waiting += n;
        m_bufferMark = m_out->size();
    }
    // Every piece waiting, in order, the stretch pending last; the buffer keeps its memory.
    bool handOn()
    {
        m_handedOn = size();
        closeBufferPiece();
        if (m_spanEnd > m_spanBegin)
            m_pieces.push_back({false, m_spanBegin, m_spanEnd - m_spanBegin});
        // Views into the buffer are taken only now: it may have moved as it grew.
        m_views.clear();
        for (const Piece& p : m_pieces)
            m_views.push_back(QByteArrayView(
                (p.inBuffer ? m_out->constData() : m_file.data()) + p.offset, p.size));
        const bool taken = m_views.empty() || m_output.put(m_views);
        m_buffer.resize(0);
        m_bufferMark = 0;
        m_pieces.clear();
        m_waiting = 0;
        m_spanEnd = -1;
        m_refusedOutput = m_refusedOutput || !taken;
        return taken;
    }
    // Before n more bytes go into the buffer, once no stretch is pending.
    void makeRoom(qsizetype n)
    {
        if (m_out->size() + n > PieceSize)
            handOn();
    }
    // The stretch pending, before bytes that do not follow it in the file: a very short one is
    // copied into the buffer, any other waits as a piece of the file, never copied.
    void flush()
    {
        const qsizetype n = m_spanEnd - m_spanBegin;
        m_spanEnd = -1;
        if (n <= 0)
            return;
        if (n < CopiedStretch && m_out->size() + n <= PieceSize) {
            m_out->append(m_file.data() + m_spanBegin, n);
            return;
        }
        closeBufferPiece();
        m_pieces.push_back({false, m_spanBegin, n});
        m_waiting += n;
        if (m_pieces.size() >= MaxBatch - 1)
            handOn();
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
        makeRoom(n);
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

    const StoredTable& m_table;
    const bool m_crlf;
    const bool m_readCrLf;
    const CodePage m_page;
    const bool m_finalLineEnd;
    const QByteArrayView m_file;
    TableOutput& m_output;
    QByteArray m_buffer;
    QByteArray* m_out = nullptr;
    struct Piece {
        bool inBuffer; // else in the file
        qsizetype offset;
        qsizetype size;
    };
    std::vector<Piece> m_pieces; // waiting to be handed on, in order
    std::vector<QByteArrayView> m_views;
    qsizetype m_waiting = 0;    // the bytes of m_pieces
    qsizetype m_bufferMark = 0; // the buffer's bytes before it are in m_pieces
    qsizetype m_handedOn = 0;   // bytes handed to the output
    qsizetype m_spanBegin = 0;
    qsizetype m_spanEnd = -1; // < 0: no stretch pending
    QString m_why;
    int m_openQuoteRow = 0; // a quote read as an ordinary character, 0 while none
    int m_openQuoteCol = 0;
    int m_row = 0;
    int m_col = 0;
    bool m_tooLarge = false;
    bool m_refusedOutput = false;
};

// The rows written into output, in the LF form when the table was read so and that form
// holds every cell, else in the game's CR LF form.
FileResult writeRows(const StoredTable& table, TableOutput& output)
{
    const TableForm& form = table.form();
    const int rows = table.rowCount();
    bool tooLarge = false;
    auto attempt = [&](bool crlf, bool closeLastRow) -> std::optional<QString> {
        if (!output.begin())
            return std::nullopt;
        RowWriter writer(table, crlf, form.finalLineEnd || closeLastRow, output);
        std::optional<QString> why = writer.write();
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
    return output.finish();
}

class MemorySink : public ByteSink
{
public:
    explicit MemorySink(QByteArray& bytes) : m_bytes(bytes) {}
    bool put(QByteArrayView bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    bool restart() override
    {
        m_bytes.clear();
        return true;
    }

private:
    QByteArray& m_bytes;
};

} // namespace

FileResult writeTable(const StoredTable& table, ByteSink& sink)
{
    try {
        TableOutput output(table, sink);
        return writeRows(table, output);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

FileResult writeTable(const StoredTable& table, QByteArray* out)
{
    QByteArray bytes;
    try {
        bytes.reserve(table.fileBytes().size() + qsizetype(table.rowCount()) * 2 + 64);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    MemorySink sink(bytes);
    FileResult written = writeTable(table, sink);
    if (written.ok() && out)
        *out = std::move(bytes);
    return written;
}

FileResult tableBytes(const Grid& grid, QByteArray* out)
{
    return writeTable(grid.stored(), out);
}

} // namespace gildrake
