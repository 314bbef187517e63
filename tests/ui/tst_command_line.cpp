/*
 * Checks how a list of arguments becomes an action, a table path and a reason for refusal. Each
 * data row is parsed once and all three results are compared, so a row that expects no path also
 * proves that none is left over.
 */
#include "ui/command_line.h"

#include <QDir>
#include <QtTest>

using namespace gildrake;

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void CommandLineTest::parse_data()
{
    using Action = CommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("path");

    // Read at run time, because a relative path is expected back as absolute, resolved against the
    // directory the test runs in.
    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << Action::Run << QString();
    QTest::newRow("a relative table")
        << QStringList{"Artraits.txt"} << Action::Run
        << QDir::toNativeSeparators(here + QStringLiteral("/Artraits.txt"));
    QTest::newRow("an absolute table with a blank and accents")
        << QStringList{"/jeu/Données du jeu/Artraits.txt"} << Action::Run
        << QDir::toNativeSeparators(QStringLiteral("/jeu/Données du jeu/Artraits.txt"));
    QTest::newRow("an empty argument") << QStringList{""} << Action::Run << QString();
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << QString();
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << QString();
    // Help wins over a table given before it, and the path is dropped.
    QTest::newRow("help with a table")
        << QStringList{"a.txt", "--help"} << Action::Help << QString();
    // Between these two the order decides, not a fixed rank.
    QTest::newRow("the first of help and version")
        << QStringList{"--version", "--help"} << Action::Version << QString();
    QTest::newRow("two tables") << QStringList{"a.txt", "b.txt"} << Action::Refuse << QString();
    QTest::newRow("a short option") << QStringList{"-h"} << Action::Refuse << QString();
    QTest::newRow("a Qt option") << QStringList{"-style", "Fusion"} << Action::Refuse << QString();
    QTest::newRow("help misspelt") << QStringList{"--helps"} << Action::Refuse << QString();
    // An unknown option refuses the whole line, even after a valid --help.
    QTest::newRow("an unknown option beside help")
        << QStringList{"--help", "--verbose"} << Action::Refuse << QString();
    QTest::newRow("a lone dash") << QStringList{"-"} << Action::Refuse << QString();
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, path);
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.path, path);
    // A reason is present exactly when the action is Refuse: a refusal must explain itself, and
    // the other actions must leave it empty.
    QCOMPARE(command.reason.isEmpty(), action != CommandLine::Action::Refuse);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
