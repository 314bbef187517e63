#include <QCoreApplication>
#include <QSettings>

// Compiled into every test program: as in the program's main(), Qt's settings (the file
// dialog's history) point at a folder that can never be created, so that no test writes a
// settings file into the home of whoever runs it.

namespace
{

void keepNoSettings()
{
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null/none"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepNoSettings)
