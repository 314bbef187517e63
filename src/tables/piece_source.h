#pragma once

#include "file_result.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QIODevice;

namespace gildrake
{

// Bytes handed over in pieces, from any position on and as often as asked: a file, or an
// archive's entry inflated as it goes.
class PieceSource
{
public:
    virtual ~PieceSource() = default;
    using Take = std::function<bool(const char* data, qsizetype size, qint64 pos)>;
    // Hands the bytes from `from` on to take, in order and never empty, while it returns
    // true. A read error ends them early.
    virtual void stream(qint64 from, const Take& take) = 0;
};

// `length` bytes of a device from `base` on (all of it from there when negative).
class DeviceSource : public PieceSource
{
public:
    explicit DeviceSource(QIODevice& device, qint64 base = 0, qint64 length = -1,
                          qsizetype pieceSize = 1 << 20);
    void stream(qint64 from, const Take& take) override;

private:
    QIODevice& m_device;
    qint64 m_base;
    qint64 m_length;
    std::vector<char> m_buffer;
};

// The UTF-8 that a UTF-16 source (its BOM passed over) is held as, with its positions.
class Utf16Source : public PieceSource
{
public:
    Utf16Source(PieceSource& utf16, bool bigEndian) : m_utf16(utf16), m_bigEndian(bigEndian) {}
    void stream(qint64 from, const Take& take) override;
    bool malformed() const { return m_malformed; }

private:
    PieceSource& m_utf16;
    bool m_bigEndian;
    bool m_malformed = false;
};

// The rows and columns a file's bytes cut into, counted as they stream by: refusing a large
// file this way costs a buffer, not the file.
struct TableShape {
    qint64 rows = 0;
    qint64 columns = 0;
    bool tooLarge = false;
};
// Refuses what readTable() would refuse for its shape or its encoding, without holding the
// bytes: the count stops once the shape is over the budget of a file of fileSize. The count
// is the reader's own grammar (tab_file_reader.cpp).
FileResult precheckTable(PieceSource& source, qint64 fileSize, TableShape* shape = nullptr);
// The shape alone, from a device in pieces of pieceSize.
TableShape measureTable(QIODevice& file, qint64 fileSize, qsizetype pieceSize = 1 << 20);

} // namespace gildrake
