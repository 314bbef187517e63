#include "unsaved_changes.h"

#include "main_parts.h"
#include "seams.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace gildrake
{

namespace
{

const QString QuestionTitle = QStringLiteral("Message système");
const QString NotSaved =
    QStringLiteral("Des changements n'ont pas été sauvegardés avec \"Création du fichier\".");
const QString CrLf2 = QStringLiteral("\r\n\r\n");

// One name per file, whatever links or relative steps led to it.
QString fileIdentity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// No is the default: a stray Enter must never lose or overwrite anything.
bool askYesNo(MainParts& parts, const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.title = QuestionTitle;
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = MessageAnswer::No;
    return parts.dialogs->message(request) == MessageAnswer::Yes;
}

} // namespace

bool UnsavedChanges::isOwnFile(const QString& path) const
{
    return m_ownFiles.contains(fileIdentity(path));
}

void UnsavedChanges::matchFile(const QString& path)
{
    m_changed = false;
    m_ownFiles.insert(fileIdentity(path));
}

bool hasUnsavedChanges(const MainParts& parts)
{
    return parts.unsaved.tableChanged() || parts.cmdPlus->isEnabled();
}

bool mayDiscardChanges(MainParts& parts, Discard why)
{
    if (!hasUnsavedChanges(parts))
        return true;
    const QString consequence =
        why == Discard::Quit
            ? QStringLiteral("Quitter quand même ?")
            : QStringLiteral("Si le tableau est reconstruit, ils seront perdus. Continuer ?");
    return askYesNo(parts, NotSaved + CrLf2 + consequence);
}

bool mayReplaceWorkFile(MainParts& parts, const QString& path)
{
    if (!QFileInfo::exists(path) || parts.unsaved.isOwnFile(path))
        return true;
    return askYesNo(parts, QStringLiteral("Le fichier de travail « %1 » existe déjà.")
                                   .arg(QDir::toNativeSeparators(path)) +
                               CrLf2 + QStringLiteral("Le remplacer ?"));
}

} // namespace gildrake
