#include <QApplication>

int runFileChoiceTests(int argc, char** argv);
int runWorkFileTests(int argc, char** argv);
int runWorkFolderTests(int argc, char** argv);
int runAutoModsTests(int argc, char** argv);

// One executable for the subsystem; each test class reports on its own.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += runFileChoiceTests(argc, argv);
    failed += runWorkFileTests(argc, argv);
    failed += runWorkFolderTests(argc, argv);
    failed += runAutoModsTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
