/*
 * Streams bytes in pieces to a callback that can stop them, either read from a device into one
 * reused buffer or converted from UTF-16 to UTF-8 on the way. The converting source pulls from
 * another source, and its positions count the UTF-8 bytes.
 */
#include "piece_source.h"

#include "text_codec.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace gildrake
{

DeviceSource::DeviceSource(QIODevice& device, qint64 base, qint64 length, qsizetype pieceSize)
    : m_device(device), m_base(base), m_length(length),
      m_buffer(size_t(std::max<qsizetype>(pieceSize, 1)))
{
}

void DeviceSource::stream(qint64 from, const Take& take)
{
    if (!m_device.seek(m_base + from))
        return;
    for (qint64 pos = from;;) {
        qint64 want = qint64(m_buffer.size());
        if (m_length >= 0)
            want = std::min(want, m_length - pos);
        if (want <= 0)
            return;
        const qint64 got = m_device.read(m_buffer.data(), want);
        if (got <= 0 || !take(m_buffer.data(), qsizetype(got), pos))
            return;
        pos += got;
    }
}

void Utf16Source::stream(qint64 from, const Take& take)
{
    // Converted anew from the start: a position in the UTF-8 says nothing of the UTF-16.
    codec::Utf16ToUtf8 converter(m_bigEndian);
    QByteArray piece;
    qint64 pos = 0;
    bool taken = true;
    m_utf16.stream(2, [&](const char* data, qsizetype size, qint64) {
        piece.clear();
        const bool wellFormed = converter.feed(data, size, piece);
        // With from at 10 and pos at 8, a piece of 5 bytes hands over its last 3, at position 10;
        // a piece wholly before from is dropped.
        const qint64 skip = std::clamp<qint64>(from - pos, 0, piece.size());
        if (skip < piece.size())
            taken = take(piece.constData() + skip, piece.size() - skip, pos + skip);
        pos += piece.size();
        if (!wellFormed)
            m_malformed = true;
        return taken && wellFormed;
    });
    // When take stopped early the input was cut short on purpose, so an unfinished sequence says
    // nothing about the file.
    if (taken && !converter.finish())
        m_malformed = true;
}

} // namespace gildrake
