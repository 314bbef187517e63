#include "translations.h"

#include "resources.h"

#include <QCoreApplication>
#include <QTranslator>

namespace gildrake
{

void installTranslations()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = true;
    auto* translator = new QTranslator(app);
    initResources();
    // Built in: a Windows copy has no Qt translations folder beside it.
    if (translator->load(QStringLiteral(":/gildrake/qtbase_fr.qm")))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace gildrake
