#include "translations.h"

#include "resources.h"

#include <QCoreApplication>
#include <QTranslator>

namespace gildrake
{

void installTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    initResources();
    // Built in: a Windows copy has no Qt translations folder beside it.
    if (translator->load(QStringLiteral(":/gildrake/qtbase_fr.qm")))
        app.installTranslator(translator);
    else
        delete translator;
}

} // namespace gildrake
