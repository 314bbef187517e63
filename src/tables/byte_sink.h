#pragma once

#include <QByteArrayView>

#include <span>

namespace gildrake
{

// Takes a file's bytes in order, in pieces, so that a large file never has to be held whole.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // False once a piece could not be kept; the rest are then dropped.
    virtual bool put(QByteArrayView bytes) = 0;
    // Several pieces in order, as put() takes them one by one; they need only last the call.
    virtual bool putAll(std::span<const QByteArrayView> pieces)
    {
        for (const QByteArrayView piece : pieces) {
            if (!put(piece))
                return false;
        }
        return true;
    }
    // Forgets every piece put so far.
    virtual bool restart() = 0;
};

} // namespace gildrake
