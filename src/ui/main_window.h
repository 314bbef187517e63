#pragma once

#include "client_layout.h"
#include "editing/main_parts.h"
#include "editing/work_file.h"
#include "idle_warmth.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace gildrake
{

class FindBar;
class GridView;

// frmMain: builds the controls in their designed state, owns the tables and the editing
// state (MainParts), and wires each user event to its handler. Behaviour lives in the
// handlers of src/editing and src/files.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 459;
    static constexpr int ClientHeight = 470;

    // Null seams: the window's own Qt message boxes, file dialog and pointer.
    explicit MainWindow(Dialogs* dialogs = nullptr, BusyPointer* pointer = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    MainParts& parts() { return m_parts; }
    GridView* sprCreatView() const { return m_sprCreat; }
    GridView* sprValeursView() const { return m_sprValeurs; }

    // The window that Form_Load closes.
    void setTitleWindow(QWidget* titleWindow) { m_titleWindow = titleWindow; }
    // A table that Form_Load takes as a dropped one, once the title window is closed.
    void setStartFile(const QString& path) { m_startFile = path; }

    // Runs once, on the first show, before the window reaches the screen.
    void Form_Load();

    // The size the window opens at within a screen's available area (task bar excluded),
    // given its frame: the designed one, or less where the area is too low for it, down to
    // three whole rows of each table. The window stands centred in the area. The first show
    // runs it for the window's screen; no size is kept between runs.
    void fitInto(const QRect& area, const QMargins& frame);
    // The client height below which the tables would show fewer than three rows each.
    int smallestClientHeight() const;

    // commitDataRequest's handler (editing/unsaved_changes.h, sessionEnding).
    void commitData(SessionEnd& session);
    // The program ends without a question (editing/work_file.h, rescueBeforeTheEnd).
    Rescue rescueUnsavedWork();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void addModificationsItem();
    void applyTabOrder();
    void wireEvents();
    void layoutClient();
    void fitToScreen();
    QMargins frameMarginsNow() const;

    MainParts m_parts;
    std::unique_ptr<Dialogs> m_ownDialogs;
    std::unique_ptr<BusyPointer> m_ownPointer;
    GridView* m_sprCreat = nullptr;
    GridView* m_sprValeurs = nullptr;
    FindBar* m_find = nullptr;
    ClientLayout m_layout;
    int m_listSpare = 0; // height each table can give up on a small screen
    int m_slotSpare = 0;
    QPointer<QWidget> m_titleWindow;
    QString m_startFile;
    bool m_loaded = false;
    bool m_fitPending = false;
    // From the first paint until "Construction...": the hidden panel's first paint.
    IdleWarmth m_warmth;
};

} // namespace gildrake
