#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace gildrake
{

namespace
{

// Windows players know the system's file dialog. Not under Wine: as that dialog closes, the
// window manager hands the focus to the main window while Qt still holds the dialog's hidden
// stand-in as the modal window; Qt passes the focus on to it, the X server drops it, and no
// window takes the keys until clicked. Qt's own dialog ends its modality before it goes.
bool useSystemFileDialog()
{
#ifdef Q_OS_WIN
    static const bool underWine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return !underWine;
#else
    // Linux desktops' own dialogs come and go through portals and other processes,
    // which a player's desktop may lack.
    return false;
#endif
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

QtDialogs::~QtDialogs()
{
    delete m_fileDialog.data();
}

MessageAnswer QtDialogs::message(const MessageRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.icon) {
    case MessageIcon::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MessageIcon::Question:
        icon = QMessageBox::Question;
        break;
    }
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    QMessageBox box(icon, request.title, request.text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
    // The texts name the buttons in French ("cliquez sur Oui"), so the buttons must match
    // whatever language Qt itself was set up in.
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Non"));
        box.setDefaultButton(request.defaultButton == MessageAnswer::No ? QMessageBox::No
                                                                        : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    // A short text makes a box so narrow that the window manager cuts its title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(280, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int pressed = box.exec();
    if (!yesNo)
        return MessageAnswer::Ok;
    return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QFileDialog* QtDialogs::fileDialog()
{
    if (!m_fileDialog) {
        auto* dialog = new QFileDialog(m_parent);
        dialog->setObjectName(QStringLiteral("oDiagBox"));
        if (!useSystemFileDialog())
            dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A game folder copied from Windows may spell the file ARTRAITS.TXT.
        dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
        m_fileDialog = dialog;
    }
    return m_fileDialog;
}

QString QtDialogs::openFile(const QString& title, const QString& filter, const QString& startFolder)
{
    QFileDialog* dialog = fileDialog();
    dialog->setWindowTitle(title);
    dialog->setNameFilter(filter);
    if (!startFolder.isEmpty()) {
        // The data folder is made only by the first save: until then, show what holds it.
        QString folder = QDir::cleanPath(startFolder);
        while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot())
            folder = QFileInfo(folder).absolutePath();
        dialog->setDirectory(folder);
    }
    const int result = dialog->exec();
    // Enter pressed while the name completer is open closes the dialog but leaves the
    // completer's list on screen, where it would swallow the player's next click.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (result == QDialog::Accepted) {
        const QStringList chosen = dialog->selectedFiles();
        // Shown as the player's system spells paths: C:\Jeux\... on Windows.
        if (!chosen.isEmpty())
            m_heldFile = QDir::toNativeSeparators(chosen.first());
    }
    return m_heldFile;
}

} // namespace gildrake
