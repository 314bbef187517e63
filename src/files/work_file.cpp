#include "work_file.h"

#include "editing/main_parts.h"
#include "tables/trait_layout.h"

#include <QDir>
#include <QLineEdit>

#include <algorithm>

namespace gildrake
{

namespace
{

const QString SaveTitle = QStringLiteral("Message système");

void tell(MainParts& parts, const QString& text, MessageIcon icon)
{
    showMessage(*parts.dialogs, text, SaveTitle, icon);
}

// Characters that no file name may hold on Linux or Windows. Refusing them keeps a typed
// name from reaching another folder ("a/b", "..\\x") or a name the file system rejects.
bool isForbiddenInFileName(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return true;
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

QString forbiddenNameMessage(const QString& name)
{
    // Control characters would not show in the message; name them instead.
    QString shown;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            shown += QStringLiteral("\\x") +
                     QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return QStringLiteral("Le nom « %1 » contient un caractère interdit dans un nom de fichier "
                          "(/ \\ : * ? \" < > | ou caractère de contrôle). "
                          "Veuillez choisir un autre nom.")
        .arg(shown);
}

} // namespace

void cmdCreer_Click(MainParts& parts)
{
    const QString name = parts.txtNewName->text();
    if (layout::isBlank(name)) {
        tell(parts, QStringLiteral("Veuillez saisir un nom pour votre Script..."),
             MessageIcon::Error);
        parts.txtNewName->setFocus();
        return;
    }
    if (std::any_of(name.begin(), name.end(), isForbiddenInFileName)) {
        tell(parts, forbiddenNameMessage(name), MessageIcon::Error);
        parts.txtNewName->setFocus();
        return;
    }

    // The separator goes in whatever the folder ends with: a root folder gives two in a row.
    const QString path = parts.programFolder + QDir::separator() + layout::workFileName(name);

    QString error;
    if (!parts.sprCache.save(path, &error)) {
        QString text = QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré.")
                           .arg(QDir::toNativeSeparators(path));
        if (!error.isEmpty())
            text += QStringLiteral("\r\n\r\n") + error;
        text += QStringLiteral("\r\n\r\nAucun fichier de travail n'a été modifié.");
        tell(parts, text, MessageIcon::Error);
        return;
    }
    tell(parts, QStringLiteral("Sauvegarde effectuée..."), MessageIcon::Information);
}

} // namespace gildrake
