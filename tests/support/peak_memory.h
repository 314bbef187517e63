#pragma once

#include <QFile>
#include <QtGlobal>

namespace gildrake::testing
{

// Whether figures of memory and time mean anything in this build: the sanitizers hold freed
// memory back and slow everything down.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool MeasuringBuild = false;
#else
inline constexpr bool MeasuringBuild = true;
#endif

// The resident memory of this process and its high-water mark, from Linux's /proc; elsewhere
// restart() says it cannot, and a test does without the figure.
struct PeakMemory {
    // The high-water mark starts again from the resident size.
    static bool restart()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        return MeasuringBuild && f.open(QIODevice::WriteOnly) && f.write("5") == 1;
    }
    static qint64 residentBytes() { return statusKb("VmRSS:") * 1024; }
    static qint64 peakBytes() { return statusKb("VmHWM:") * 1024; }

private:
    static qint64 statusKb(const char* field)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }
};

} // namespace gildrake::testing
