#include "ui/qt_busy_pointer.h"
#include "ui/qt_dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace gildrake;

Q_DECLARE_METATYPE(gildrake::MessageIcon)
Q_DECLARE_METATYPE(gildrake::MessageButtons)
Q_DECLARE_METATYPE(gildrake::MessageAnswer)

class QtDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
    void fileDialog();
    void archiveFilter();
    void busyPointerIsBalanced();

private:
    // Runs `inspect` on the modal window once it is up.
    static void whenModalShows(std::function<void(QWidget*)> inspect);
    // The files the dialog offers in `folder`, sorted, once they are `wanted` or after 20 s:
    // the model lists and filters in the background.
    static QStringList listedFiles(QFileDialog* dialog, const QString& folder,
                                   const QStringList& wanted);
};

QStringList QtDialogsTest::listedFiles(QFileDialog* dialog, const QString& folder,
                                       const QStringList& wanted)
{
    QStringList shown;
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return shown;
    const QModelIndex parent = model->index(folder);
    (void)QTest::qWaitFor(
        [&] {
            shown.clear();
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex file = model->index(r, 0, parent);
                if (file.flags() & Qt::ItemIsEnabled)
                    shown << file.data().toString();
            }
            shown.sort();
            return shown == wanted;
        },
        20000);
    return shown;
}

void QtDialogsTest::whenModalShows(std::function<void(QWidget*)> inspect)
{
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = nullptr;
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()); }, 30000))
            return; // the caller's flag stays unset and says so
        inspect(modal);
        // A failed check returns early: close the window anyway, or the test would wait on it.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
}

void QtDialogsTest::messageBox_data()
{
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<MessageAnswer>("defaultButton");
    QTest::addColumn<QString>("press"); // the button's label
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<int>("qtIcon");
    QTest::newRow("error, OK") << MessageIcon::Error << MessageButtons::Ok << MessageAnswer::Ok
                               << "OK" << MessageAnswer::Ok << int(QMessageBox::Critical);
    QTest::newRow("information, OK")
        << MessageIcon::Information << MessageButtons::Ok << MessageAnswer::Ok << "OK"
        << MessageAnswer::Ok << int(QMessageBox::Information);
    QTest::newRow("question, Yes pressed")
        << MessageIcon::Question << MessageButtons::YesNo << MessageAnswer::Yes << "Oui"
        << MessageAnswer::Yes << int(QMessageBox::Question);
    QTest::newRow("question, No by default, No pressed")
        << MessageIcon::Question << MessageButtons::YesNo << MessageAnswer::No << "Non"
        << MessageAnswer::No << int(QMessageBox::Question);
    QTest::newRow("question, Escape")
        << MessageIcon::Question << MessageButtons::YesNo << MessageAnswer::Yes << ""
        << MessageAnswer::No << int(QMessageBox::Question);
}

void QtDialogsTest::messageBox()
{
    QFETCH(MessageIcon, icon);
    QFETCH(MessageButtons, buttons);
    QFETCH(MessageAnswer, defaultButton);
    QFETCH(QString, press);
    QFETCH(MessageAnswer, answer);
    QFETCH(int, qtIcon);

    QWidget parent;
    QtDialogs dialogs(&parent);
    MessageRequest request;
    // A path may hold markup characters: they must show as typed.
    request.text = QStringLiteral("Le fichier <b>C:\\Jeux\\Artraits.txt</b>\r\nn'existe pas");
    request.title = QStringLiteral("Erreur Système");
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;

    bool inspected = false;
    whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        inspected = true;
        QCOMPARE(box->text(), request.text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowTitle(), request.title);
        QCOMPARE(int(box->icon()), qtIcon);
        QStringList labels;
        for (QAbstractButton* b : box->buttons())
            labels << b->text();
        labels.sort();
        const QStringList expectedLabels =
            buttons == MessageButtons::Ok ? QStringList{"OK"} : QStringList{"Non", "Oui"};
        QCOMPARE(labels, expectedLabels);
        const QString expectedDefault = defaultButton == MessageAnswer::No ? "Non"
                                        : buttons == MessageButtons::YesNo ? "Oui"
                                                                           : "OK";
        QCOMPARE(box->defaultButton()->text(), expectedDefault);
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    QCOMPARE(dialogs.message(request), answer);
    QVERIFY(inspected);
}

// One dialog for the window's life: it opens in the folder asked for (or stays where it was),
// lists the game's file whatever its letter case, returns the full path, and a cancel gives
// back the file it held.
void QtDialogsTest::fileDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"ARTRAITS.TXT", "autre.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString title = QStringLiteral("Choisissez le fichier Artraits.txt");
    const QString filter = QStringLiteral("Fichier Artraits.txt (Artraits.txt)");
    QWidget parent;
    QtDialogs dialogs(&parent);
    QFileDialog* dialog = dialogs.fileDialog();
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);

    // First use, cancelled: nothing held yet. Meanwhile, look at what it lists. The dialog is
    // closed whatever is seen, so a failure cannot leave the test waiting on it.
    QWidget* shownModal = nullptr;
    QString shownTitle;
    QStringList shownFilters, shown;
    whenModalShows([&](QWidget* modal) {
        shownModal = modal;
        shownTitle = dialog->windowTitle();
        shownFilters = dialog->nameFilters();
        shown = listedFiles(dialog, dir.path(), {"ARTRAITS.TXT"});
        dialog->reject();
    });
    QCOMPARE(dialogs.openFile(title, filter, dir.path()), QString());
    QCOMPARE(shownModal, dialog);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownFilters, QStringList{filter});
    QCOMPARE(shown, QStringList{"ARTRAITS.TXT"});

    // Chosen: the full path, typed into the name box as a player would. (selectFile() is
    // ignored while that box has the focus and the folder is still being listed.)
    whenModalShows([&](QWidget*) {
        const QString wanted = dir.filePath("ARTRAITS.TXT");
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(wanted);
        (void)QTest::qWaitFor([&] { return dialog->selectedFiles() == QStringList{wanted}; },
                              20000);
        static_cast<QDialog*>(dialog)->accept();
    });
    const QString chosen = dialogs.openFile(title, filter, QString());
    QCOMPARE(chosen, QFileInfo(dir.filePath("ARTRAITS.TXT")).absoluteFilePath());

    // Cancelled later: the file it held from the last use. A folder that does not exist yet
    // (the data folder before the first save) shows the nearest one that does.
    QString shownFolder, shownName;
    whenModalShows([&](QWidget*) {
        shownFolder = dialog->directory().absolutePath();
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shownName = edit->text();
        dialog->reject();
    });
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("données")));
    QCOMPARE(dialogs.openFile(QStringLiteral("Autre titre"), filter,
                              dir.filePath(QStringLiteral("données/pas encore/créé"))),
             chosen);
    QCOMPARE(shownFolder, QDir(dir.filePath(QStringLiteral("données"))).absolutePath());
    QCOMPARE(shownName, QStringLiteral("ARTRAITS.TXT"));
    QCOMPARE(dialogs.fileDialog(), dialog);
}

// Filter entries the player can pick after the designed one: the game's archives whatever
// their letter case, and any file. Each use starts on the designed one again.
void QtDialogsTest::archiveFilter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"ARTRAITS.TXT", "DONNEES.LOD", "sons.lod", "lod.txt", "mod.PAC"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString designed = QStringLiteral("Fichier Artraits.txt (Artraits.txt)");
    const QString archives = QStringLiteral("Archive du jeu (*.lod *.pac)");
    const QString all = QStringLiteral("Tous les fichiers (*)");
    const QString filter = designed + QStringLiteral(";;") + archives + QStringLiteral(";;") + all;
    QWidget parent;
    QtDialogs dialogs(&parent);
    QFileDialog* dialog = dialogs.fileDialog();
    const QString title = QStringLiteral("Localisation du fichier à extraire...");

    QStringList shownFilters, shownArchives, shownAll;
    QString firstSelected, againSelected;
    bool inspected = false;
    whenModalShows([&](QWidget*) {
        inspected = true;
        shownFilters = dialog->nameFilters();
        firstSelected = dialog->selectedNameFilter();
        dialog->selectNameFilter(archives);
        shownArchives = listedFiles(dialog, dir.path(), {"DONNEES.LOD", "mod.PAC", "sons.lod"});
        dialog->selectNameFilter(all);
        shownAll = listedFiles(dialog, dir.path(),
                               {"ARTRAITS.TXT", "DONNEES.LOD", "lod.txt", "mod.PAC", "sons.lod"});
    });
    dialogs.openFile(title, filter, dir.path());
    QVERIFY(inspected);
    QCOMPARE(shownFilters, QStringList({designed, archives, all}));
    QCOMPARE(firstSelected, designed);
    QCOMPARE(shownArchives, QStringList({"DONNEES.LOD", "mod.PAC", "sons.lod"}));
    QCOMPARE(shownAll,
             QStringList({"ARTRAITS.TXT", "DONNEES.LOD", "lod.txt", "mod.PAC", "sons.lod"}));

    whenModalShows([&](QWidget*) {
        againSelected = dialog->selectedNameFilter();
        dialog->reject();
    });
    dialogs.openFile(title, filter, dir.path());
    QCOMPARE(againSelected, designed);
}

// Handlers may call showDefault() on paths that never went busy, or go busy twice; the
// application's pointer must still come back to normal.
void QtDialogsTest::busyPointerIsBalanced()
{
    {
        QtBusyPointer pointer;
        pointer.showDefault();
        QVERIFY(!QApplication::overrideCursor());
        pointer.showBusy();
        pointer.showBusy();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        pointer.showDefault();
        QVERIFY(!QApplication::overrideCursor());
        pointer.showBusy();
    }
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(QtDialogsTest)
#include "tst_qt_dialogs.moc"
