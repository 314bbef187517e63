// The program's first screens timed from outside, each run in a fresh process on the X server
// of DISPLAY (bench/screen_bench.sh starts one with a window manager and a session bus):
//
//   - start to title window painted: from the fork until the screen's pixels settle, against
//     a plain Qt window of the same size and picture (gildrake_window_peer --start);
//   - a click on the title window to the main window painted;
//   - the first "Construction..." of the table named on the command line: from the synthetic
//     click (XTest) until the pixels of the list and the panel settle, against a plain Qt
//     window that reads the same file and shows its names in a QTableView of the list's size
//     (gildrake_window_peer --construct).
//
// Pixels settle when the region stays the same for a quiet spell; a run's time is that of the
// first poll (XShmGetImage of the region) that showed the final pixels.
//
//   gildrake_screen_bench --peer PEER --picture TITLE.jpg [--pairs N] [--pause MS]
//                         NAME=PROGRAM...
//
// Each pair runs every program once, then the peer's two windows; the figures are the
// medians and minima of the ratios within each pair.
#include "bench_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace gildrake;

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// XTest from the library xdotool itself needs, found at run time: the build needs no headers
// of it.
struct XTest {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, Bool, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;
    bool load()
    {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW);
        if (!lib)
            return false;
        motion = reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(lib, "XTestFakeButtonEvent"));
        return motion && button;
    }
};

struct Region {
    int x = 0, y = 0, w = 0, h = 0;
};

// Polls one region of the screen through shared memory.
class Grabber
{
public:
    Grabber(Display* dpy, Region r) : m_dpy(dpy), m_region(r)
    {
        const int screen = DefaultScreen(dpy);
        m_image =
            XShmCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)),
                            ZPixmap, nullptr, &m_shm, unsigned(r.w), unsigned(r.h));
        m_shm.shmid =
            shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(r.h), IPC_CREAT | 0600);
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        XShmAttach(dpy, &m_shm);
        XSync(dpy, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr); // gone once both sides detach
    }
    ~Grabber()
    {
        XShmDetach(m_dpy, &m_shm);
        XSync(m_dpy, False);
        shmdt(m_shm.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    // True when the pixels differ from the last poll's.
    bool poll()
    {
        XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_region.x, m_region.y, AllPlanes);
        const size_t size = size_t(m_image->bytes_per_line) * size_t(m_region.h);
        const bool changed =
            m_last.size() != size || std::memcmp(m_last.data(), m_image->data, size) != 0;
        if (changed)
            m_last.assign(m_image->data, m_image->data + size);
        return changed;
    }

private:
    Display* m_dpy;
    Region m_region;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    std::vector<char> m_last;
};

bool alive(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

// The time from `start` to the first poll that showed the region's final pixels, once they
// have changed and then held still for `quietMs`; nothing when they never settle or the
// process ends.
std::optional<double> settle(Display* dpy, Region r, Clock::time_point start, pid_t pid,
                             int quietMs = 500, bool needChange = true)
{
    Grabber grab(dpy, r);
    grab.poll();
    bool changed = false;
    Clock::time_point last = Clock::now();
    const auto deadline = start + std::chrono::seconds(20);
    for (;;) {
        const auto before = Clock::now();
        if (grab.poll()) {
            changed = true;
            last = before;
        } else if ((changed || !needChange) && msSince(last, before) >= quietMs) {
            return msSince(start, last);
        }
        if (before > deadline || (pid > 0 && !alive(pid)))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

pid_t launch(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// SIGTERM first, which the program answers as a logout (nothing is unsaved here), so that a
// profiler started in its place may write its data.
void end(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        sleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The client windows the window manager lists for a process.
std::vector<Window> windowsOf(Display* dpy, pid_t pid)
{
    // A profiler started in the program's place is not the window's process.
    static const bool anyPid = std::getenv("GILDRAKE_BENCH_ANY_PID");
    std::vector<Window> found;
    const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), list, 0, 1024, False, XA_WINDOW, &type,
                           &format, &count, &rest, &data) != Success ||
        !data)
        return found;
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char* p = nullptr;
        unsigned long n = 0;
        if (XGetWindowProperty(dpy, windows[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                               &rest, &p) == Success &&
            p && n == 1 && (pid_t(*reinterpret_cast<const unsigned long*>(p)) == pid || anyPid))
            found.push_back(windows[i]);
        if (p)
            XFree(p);
    }
    XFree(data);
    return found;
}

// A window of the process `width` wide: its place on the screen and its height.
std::optional<Region> windowOf(Display* dpy, pid_t pid, int width)
{
    for (int tries = 0; tries < 200; ++tries) {
        for (Window w : windowsOf(dpy, pid)) {
            XWindowAttributes a;
            Window child;
            int x = 0, y = 0;
            if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && a.width == width &&
                XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
                return Region{x, y, a.width, a.height};
        }
        sleepMs(10);
    }
    return std::nullopt;
}

class Bench
{
public:
    Display* dpy = nullptr;
    XTest xtest;
    Region screen;

    void moveTo(int x, int y)
    {
        xtest.motion(dpy, -1, x, y, CurrentTime);
        XFlush(dpy);
    }
    Clock::time_point click()
    {
        const auto t = Clock::now();
        xtest.button(dpy, 1, True, CurrentTime);
        xtest.button(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        return t;
    }
    // Every window of the last run gone and the screen still.
    void calm() { settle(dpy, screen, Clock::now(), 0, 300, false); }
};

// The main window's client area sits below its menu bar; the peer's window has none.
constexpr int ClientWidth = 459;
constexpr int ClientHeight = 470;

std::optional<double> constructionClick(Bench& b, pid_t pid)
{
    const std::optional<Region> w = windowOf(b.dpy, pid, ClientWidth);
    if (!w)
        return std::nullopt;
    const int top = w->y + (w->h - ClientHeight);
    // "Construction...": twips (120, 1080, 1935, 375); list and panel from (120, 1920) to the
    // panel's foot at (6840, 6270).
    b.moveTo(w->x + (120 + 1935 / 2) / 15, top + (1080 + 375 / 2) / 15);
    sleepMs(300); // the button's hover look is painted
    const Region listAndPanel{w->x + 120 / 15, top + 1920 / 15, (6840 - 120) / 15,
                              (6270 - 1920) / 15};
    const auto clicked = b.click();
    if (std::getenv("GILDRAKE_BENCH_CLICK_TIMES"))
        std::fprintf(stderr, "click at %.6f\n",
                     std::chrono::duration<double>(clicked.time_since_epoch()).count());
    return settle(b.dpy, listAndPanel, clicked, pid);
}

struct ProgramRun {
    std::optional<double> title, mainWindow, construction;
};

ProgramRun runProgram(Bench& b, const std::string& program, const QString& table, int pauseMs)
{
    ProgramRun run;
    b.calm();
    const auto start = Clock::now();
    const pid_t pid = launch({program, table.toStdString()});
    run.title = settle(b.dpy, b.screen, start, pid);
    if (run.title) {
        sleepMs(pauseMs); // the player looks at the title window
        b.moveTo(b.screen.w / 2, b.screen.h / 2);
        sleepMs(100);
        run.mainWindow = settle(b.dpy, b.screen, b.click(), pid);
        if (run.mainWindow)
            run.construction = constructionClick(b, pid);
    }
    end(pid);
    return run;
}

std::optional<double> runTitlePeer(Bench& b, const std::string& peer, const std::string& picture)
{
    b.calm();
    const auto start = Clock::now();
    const pid_t pid = launch({peer, "--start", picture});
    const std::optional<double> t = settle(b.dpy, b.screen, start, pid);
    end(pid);
    return t;
}

std::optional<double> runConstructionPeer(Bench& b, const std::string& peer, const QString& table)
{
    b.calm();
    const pid_t pid = launch({peer, "--construct", table.toStdString()});
    std::optional<double> t;
    if (settle(b.dpy, b.screen, Clock::now(), pid))
        t = constructionClick(b, pid);
    end(pid);
    return t;
}

struct Summary {
    std::vector<double> values, ratios;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.empty() ? 0 : v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

void printLine(const char* what, const std::string& name, const Summary& s, const Summary& peer)
{
    std::printf("%-34s %-10s %8.2f ms  peer %8.2f ms  ratio median %5.2fx  min %5.2fx  (%zu)\n",
                what, name.c_str(), median(s.values), median(peer.values), median(s.ratios),
                minimum(s.ratios), s.ratios.size());
}

int usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s --peer PEER --picture TITLE.jpg [--pairs N] [--pause MS] "
                 "NAME=PROGRAM...\n",
                 self);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string peer, picture;
    int pairs = 15, pauseMs = 1000;
    std::vector<std::pair<std::string, std::string>> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--peer" && i + 1 < argc)
            peer = argv[++i];
        else if (a == "--picture" && i + 1 < argc)
            picture = argv[++i];
        else if (a == "--pairs" && i + 1 < argc)
            pairs = std::atoi(argv[++i]);
        else if (a == "--pause" && i + 1 < argc)
            pauseMs = std::atoi(argv[++i]);
        else if (const size_t eq = a.find('='); eq != std::string::npos && eq > 0)
            programs.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        else
            return usage(argv[0]);
    }
    if (peer.empty() || picture.empty() || programs.empty() || pairs < 1)
        return usage(argv[0]);

    Bench b;
    b.dpy = XOpenDisplay(nullptr);
    if (!b.dpy || !XShmQueryExtension(b.dpy) || !b.xtest.load()) {
        std::fprintf(stderr, "needs an X server with MIT-SHM and XTest, and libXtst.so.6\n");
        return 1;
    }
    b.screen = {0, 0, DisplayWidth(b.dpy, DefaultScreen(b.dpy)),
                DisplayHeight(b.dpy, DefaultScreen(b.dpy))};

    const std::pair<const char*, QString> tables[] = {
        {"30KB", bench::tables().edition30Path},
        {"75KB", bench::tables().edition75Path},
    };
    // The first start of each reads the libraries from disk.
    runProgram(b, programs.front().second, tables[0].second, 0);
    runConstructionPeer(b, peer, tables[0].second);

    // [program][what], what: title, main window, one per table.
    std::map<std::string, std::map<std::string, Summary>> figures;
    std::map<std::string, Summary> peerFigures;
    int failures = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const auto& [tableName, table] : tables) {
            std::map<std::string, ProgramRun> runs;
            for (const auto& [name, program] : programs)
                runs[name] = runProgram(b, program, table, pauseMs);
            const std::optional<double> title = runTitlePeer(b, peer, picture);
            const std::optional<double> built = runConstructionPeer(b, peer, table);
            if (title)
                peerFigures["title"].values.push_back(*title);
            if (built)
                peerFigures[tableName].values.push_back(*built);
            for (const auto& [name, run] : runs) {
                std::printf("pair %2d %s %-10s title %7.2f main %7.2f construction %7.2f | peer "
                            "title %7.2f construction %7.2f\n",
                            pair + 1, tableName, name.c_str(), run.title.value_or(-1),
                            run.mainWindow.value_or(-1), run.construction.value_or(-1),
                            title.value_or(-1), built.value_or(-1));
                if (!run.title || !run.mainWindow || !run.construction || !title || !built) {
                    ++failures;
                    continue;
                }
                Summary& t = figures[name]["title"];
                t.values.push_back(*run.title);
                t.ratios.push_back(*run.title / *title);
                figures[name]["main"].values.push_back(*run.mainWindow);
                Summary& c = figures[name][tableName];
                c.values.push_back(*run.construction);
                c.ratios.push_back(*run.construction / *built);
            }
            std::fflush(stdout);
        }
    }

    std::printf(
        "\nMedians of each run's time, and of the ratio to the peer's run of the same pair:\n");
    for (const auto& [name, program] : programs) {
        auto& f = figures[name];
        printLine("start -> title window painted", name, f["title"], peerFigures["title"]);
        std::printf("%-34s %-10s %8.2f ms\n", "title click -> main window painted", name.c_str(),
                    median(f["main"].values));
        for (const auto& [tableName, table] : tables)
            printLine((std::string("first construction, ") + tableName).c_str(), name, f[tableName],
                      peerFigures[tableName]);
    }
    if (failures)
        std::fprintf(stderr, "%d runs did not settle\n", failures);
    return failures ? 1 : 0;
}
