#include "tab_file_reader.h"

#include "code_page_detection.h"
#include "text_codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gildrake
{

namespace
{

struct Rows {
    std::vector<quint64> cells; // offset << 32 | length, row after row
    std::vector<int> fieldCounts;
    bool finalLineEnd = true;
    bool tooMany() const { return cells.size() > TabFileReader::MaxCells; }
};

quint64 packed(qsizetype offset, qsizetype length)
{
    return (quint64(offset) << 32) | quint64(length);
}

void cutCrLf(const char* d, qsizetype start, qsizetype n, Rows& rows)
{
    qsizetype fieldStart = start;
    int fields = 0;
    for (qsizetype i = start;; ++i) {
        if (i == n) {
            rows.cells.push_back(packed(fieldStart, n - fieldStart));
            rows.fieldCounts.push_back(fields + 1);
            rows.finalLineEnd = false;
            return;
        }
        const char c = d[i];
        if (c == '\t') {
            rows.cells.push_back(packed(fieldStart, i - fieldStart));
            ++fields;
            fieldStart = i + 1;
            if (rows.tooMany())
                return;
        } else if (c == '\n' && i > start && d[i - 1] == '\r') {
            rows.cells.push_back(packed(fieldStart, i - 1 - fieldStart));
            rows.fieldCounts.push_back(fields + 1);
            fields = 0;
            fieldStart = i + 1;
            if (fieldStart == n || rows.tooMany())
                return;
        }
    }
}

// The closing quote of a quoted field: the first '"' at or after `from` that is followed by
// a tab, an LF or the end. Remembered, so that many unclosed quotes stay linear.
class ClosingQuotes
{
public:
    ClosingQuotes(const char* d, qsizetype n) : m_d(d), m_n(n) {}

    qsizetype find(qsizetype from)
    {
        if (m_from >= 0 && from >= m_from && (m_result < 0 || m_result >= from))
            return m_result;
        m_from = from;
        m_result = -1;
        for (qsizetype j = from; j < m_n;) {
            const void* q = std::memchr(m_d + j, '"', size_t(m_n - j));
            if (!q)
                break;
            j = static_cast<const char*>(q) - m_d;
            if (j + 1 == m_n || m_d[j + 1] == '\t' || m_d[j + 1] == '\n') {
                m_result = j;
                break;
            }
            ++j;
        }
        return m_result;
    }

private:
    const char* m_d;
    qsizetype m_n;
    qsizetype m_from = -1;
    qsizetype m_result = -1;
};

// A field that starts with '"' runs to its closing quote, tabs and LFs included; every other
// field ends at the next tab or LF.
void cutLf(const char* d, qsizetype start, qsizetype n, Rows& rows)
{
    ClosingQuotes quotes(d, n);
    qsizetype fieldStart = start;
    int fields = 0;
    for (qsizetype i = start;;) {
        if (i < n && d[i] == '"') {
            const qsizetype close = quotes.find(i + 1);
            if (close >= 0)
                i = close + 1;
        }
        while (i < n && d[i] != '\t' && d[i] != '\n')
            ++i;
        rows.cells.push_back(packed(fieldStart, i - fieldStart));
        if (i == n) {
            rows.fieldCounts.push_back(fields + 1);
            rows.finalLineEnd = false;
            return;
        }
        if (d[i] == '\t') {
            ++fields;
        } else {
            rows.fieldCounts.push_back(fields + 1);
            fields = 0;
            if (i + 1 == n)
                return;
        }
        fieldStart = ++i;
        if (rows.tooMany())
            return;
    }
}

} // namespace

bool TabFileReader::parse(const QByteArray& bytes, Grid& out, std::optional<CodePage> page)
{
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    out.m_bom = n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0;
    if (out.m_bom)
        start = 3;
    out.m_crlf =
        std::string_view(d + start, size_t(n - start)).find("\r\n") != std::string_view::npos;
    out.m_bytes = bytes;

    if (page) {
        out.m_page = *page;
    } else if (out.m_bom) {
        out.m_page = CodePage::Utf8;
    } else {
        switch (codec::classify(d + start, n - start)) {
        case codec::ByteClass::Ascii:
            out.m_page = CodePage::Windows1252;
            break;
        case codec::ByteClass::ValidUtf8:
            out.m_page = CodePage::Utf8;
            break;
        case codec::ByteClass::Other:
            out.m_page = detectSingleBytePage(
                nonAsciiFields(QByteArrayView(d + start, n - start), MaxDetectionSample));
            break;
        }
    }

    Rows rows;
    rows.cells.reserve(size_t(n / 16) + 4);
    if (start < n) {
        if (out.m_crlf)
            cutCrLf(d, start, n, rows);
        else
            cutLf(d, start, n, rows);
    }
    out.m_finalLineEnd = rows.finalLineEnd;
    if (rows.tooMany())
        return false;

    const int rowCount = int(rows.fieldCounts.size());
    const int cols =
        rowCount ? *std::max_element(rows.fieldCounts.begin(), rows.fieldCounts.end()) : 0;
    if (size_t(rowCount) * size_t(cols) > MaxCells)
        return false;
    out.m_rows = rowCount;
    out.m_cols = cols;
    out.m_cells.assign(size_t(rowCount) * size_t(cols), Grid::Cell{});
    size_t k = 0;
    for (int r = 0; r < rowCount; ++r) {
        Grid::Cell* row = out.m_cells.data() + size_t(r) * size_t(cols);
        const int fields = rows.fieldCounts[size_t(r)];
        for (int c = 0; c < fields; ++c, ++k) {
            const quint64 v = rows.cells[k];
            row[c].offset = quint32(v >> 32);
            row[c].length = quint32(v);
        }
    }
    out.m_fieldCounts = std::move(rows.fieldCounts);
    out.m_activeRow = rowCount > 0 ? 1 : 0;
    return true;
}

} // namespace gildrake
