#include <QApplication>
#include <QByteArray>

#include <vector>

int runFileChoiceTests(int argc, char** argv);
int runWorkFileTests(int argc, char** argv);
int runAutoModsTests(int argc, char** argv);

// One executable for the file handlers; each test class reports on its own. A report file given
// with -o gets a number per class, or each class would write over the one before.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    int (*const runs[])(int, char**) = {runFileChoiceTests, runWorkFileTests, runAutoModsTests};
    for (size_t i = 0; i < std::size(runs); ++i) {
        std::vector<QByteArray> args(argv, argv + argc);
        for (size_t a = 1; a + 1 < args.size(); ++a) {
            if (args[a] == "-o" && !args[a + 1].startsWith("-,"))
                args[a + 1].replace(",", "." + QByteArray::number(int(i)) + ",");
        }
        std::vector<char*> pointers;
        for (QByteArray& arg : args)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        failed += runs[i](argc, pointers.data());
    }
    return failed == 0 ? 0 : 1;
}
