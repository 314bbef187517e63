/*
 * Writes a file completely under a temporary name before it takes its real one. commitFile()
 * refuses links, clears leftovers, opens a TemporaryFile beside the target, lets the producer fill
 * it, and moves it into place once finish() confirms the bytes. The system's part sits behind
 * TemporaryFile and the commit functions; failures travel back as FileResult with French text. An
 * early return destroys the temporary object, which removes its file.
 */
#include "file_commit.h"

#include "file_commit_platform.h"

#include "tables/file_error_text.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace gildrake
{

namespace commit
{

FileResult unwritable(int systemError, const QString& toolkitText)
{
    return {FileError::Unwritable, QStringLiteral("Impossible d'écrire le fichier : %1.")
                                       .arg(fileErrorText(systemError, toolkitText))};
}

FileResult unwritable(int systemError)
{
    return unwritable(systemError, qt_error_string(systemError));
}

FileResult standsThere()
{
    return {FileError::Exists, QStringLiteral("Impossible d'écrire le fichier : un fichier de ce "
                                              "nom est apparu pendant l'enregistrement.")};
}

FileResult folderNotMade(int systemError, const QString& toolkitText)
{
    return {FileError::Unwritable, fileErrorText(systemError, toolkitText)};
}

// A dot, the work file's name, a dot, eight hex digits, ".tmp". (No QRegularExpression: its JIT
// stack crashes the Windows build when a thread that used it ends.)
bool isTemporaryName(QStringView name, Qt::CaseSensitivity nameCase)
{
    constexpr QLatin1StringView Start(".(TXT_");
    constexpr QLatin1StringView End(")_Artraits.scp.");
    constexpr QLatin1StringView Suffix(".tmp");
    constexpr qsizetype Digits = 8;
    // Measured from the right, as the middle part varies in length.
    // ".(TXT_ab)_Artraits.scp.0123abcd.tmp" has 35 characters, so end is 35 - 4 - 8 - 15 = 8, past
    // the 6 of Start. The test on end comes first because it rejects an empty middle and keeps
    // sliced() within the name.
    const qsizetype end = name.size() - Suffix.size() - Digits - End.size();
    if (end <= Start.size() || !name.startsWith(Start, nameCase) ||
        !name.endsWith(Suffix, nameCase) ||
        name.sliced(end, End.size()).compare(End, nameCase) != 0)
        return false;
    const QStringView digits = name.sliced(end + End.size(), Digits);
    return std::all_of(digits.begin(), digits.end(), [nameCase](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
               (nameCase == Qt::CaseInsensitive && c >= u'A' && c <= u'F');
    });
}

namespace
{

FileResult openTemporaryFile(const QString& target, std::unique_ptr<TemporaryFile>* file)
{
    const QFileInfo info(target);
    // The same folder as the target lets the final move be a plain rename. The form built here
    // must match isTemporaryName(), or that function no longer recognises these files.
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName();
    // The name ends in ".tmp": no chooser's filter lists it.
    for (int attempt = 0;; ++attempt) {
        const QString path =
            stem + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                 QLatin1Char('0'));
        std::unique_ptr<TemporaryFile> made = newTemporaryFile(path);
        bool taken = false;
        const FileResult created = made->create(&taken);
        if (created.ok()) {
            // Held only after creation succeeded: when the name was taken, the file there belongs
            // to someone else and the destructor must leave it.
            made->hold();
            *file = std::move(made);
            return {};
        }
        // Only a taken name is worth another draw; after attempts 0 to 100, 101 in all, the last
        // failure is returned.
        if (!taken || attempt == 100)
            return created;
    }
}

} // namespace

} // namespace commit

FileResult makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return {};
    return commit::makeMissingFolders(path);
}

FileResult refuseSymbolicLink(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        return {};
    return {FileError::SymbolicLink,
            QStringLiteral("Impossible d'écrire le fichier : c'est un lien symbolique, et le "
                           "programme n'écrit jamais à travers un lien.")};
}

FileResult commitFile(const QString& path, QByteArrayView bytes, Overwrite overwrite)
{
    return commitFile(
        path,
        [bytes](ByteSink& sink) {
            // The view is not copied, which is fine because produce() runs before commitFile()
            // returns. A failed write shows up at finish().
            sink.put(bytes);
            return FileResult{};
        },
        overwrite);
}

FileResult commitFile(const QString& path, const std::function<FileResult(ByteSink&)>& produce,
                      Overwrite overwrite, qint64 expectedSize)
{
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    commit::removeLeftovers(QFileInfo(path).absolutePath());
    std::unique_ptr<commit::TemporaryFile> temp;
    if (FileResult opened = commit::openTemporaryFile(path, &temp); !opened.ok())
        return opened;
    temp->expect(expectedSize);
    // Kept rather than acted on at once, so that finish() can report a write error first.
    const FileResult produced = produce(*temp);
    // A failed write says more than what its producer made of it.
    if (FileResult written = temp->finish(); !written.ok())
        return written;
    if (!produced.ok())
        return produced;
    // No second link check is needed on this way: moveIfFree() leaves whatever stands at path, a
    // link included.
    if (overwrite == Overwrite::Never)
        return temp->moveIfFree(path);
    // Checked again at the last moment: a link may have taken the name while the bytes went out.
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    return temp->moveReplacing(path);
}

} // namespace gildrake
