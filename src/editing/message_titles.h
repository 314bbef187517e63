#pragma once

#include <QString>

// The titles of the program's message boxes. "Message système" and "Message Système" differ
// only in case because each is the program's own text, kept letter for letter.

namespace gildrake
{

inline const QString SystemErrorTitle = QStringLiteral("Erreur Système");     // construction
inline const QString SystemMessageTitle = QStringLiteral("Message système");  // save, questions
inline const QString AutoModMessageTitle = QStringLiteral("Message Système"); // AutoMods' news
inline const QString AutoModQuestionTitle = QStringLiteral("Application Auto");

} // namespace gildrake
