#include "main_window.h"

#include "accessible_interfaces.h"
#include "client_layout.h"
#include "code_page_menu.h"
#include "command_button.h"
#include "editing/automods.h"
#include "editing/construction.h"
#include "editing/file_choice.h"
#include "editing/line_store.h"
#include "editing/panel.h"
#include "editing/unsaved_changes.h"
#include "editing/work_file.h"
#include "files/work_folder.h"
#include "find_bar.h"
#include "gold_validator.h"
#include "grid_model.h"
#include "grid_view.h"
#include "history_menu.h"
#include "modifications_window.h"
#include "panel_frame.h"
#include "plain_label.h"
#include "qt_busy_pointer.h"
#include "qt_dialogs.h"
#include "resources.h"
#include "tables/trait_layout.h"
#include "title_window.h"
#include "translations.h"
#include "ui_font.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace gildrake
{

namespace
{

// The designed layout is in twips; at 96 dpi 15 of them make one pixel.
constexpr int tw(int twips)
{
    return twips / 15;
}

QRect twipRect(int x, int y, int w, int h)
{
    return QRect(tw(x), tw(y), tw(w), tw(h));
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, bool bold)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setFont(uiFont(bold ? UiFont::Bold : UiFont::Regular));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& toolTip, QRect geometry)
{
    auto* button = new CommandButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setFont(uiFont(UiFont::Regular));
    button->setGeometry(geometry);
    button->setToolTip(toolTip);
    button->setAutoDefault(false);
    return button;
}

// Screen readers say a control's name: the caption of the label that stands for it, without
// the underscore line some labels run on with.
void nameAfter(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    QString name = label->text();
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    control->setAccessibleName(name);
}

template <typename Box> Box* placeTextBox(Box* box, const char* name, QRect geometry)
{
    box->setObjectName(QLatin1StringView(name));
    box->setFont(uiFont(UiFont::Regular));
    box->setGeometry(geometry);
    return box;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, QRect geometry)
{
    return placeTextBox(new QLineEdit(parent), name, geometry);
}

// A box the program fills from the tables, with the length limit the player types against.
ProgramTextBox* makeProgramTextBox(QWidget* parent, const char* name, QRect geometry,
                                   int typingLimit)
{
    return placeTextBox(new ProgramTextBox(typingLimit, parent), name, geometry);
}

// The one local file a drop carries, or nothing: several files, a folder or a link to a
// remote place are not what a chooser would give.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

#ifndef QT_NO_SESSIONMANAGER
class QtSessionEnd : public SessionEnd
{
public:
    explicit QtSessionEnd(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void release() override { m_manager.release(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager& m_manager;
};
#endif

} // namespace

MainWindow::MainWindow(Dialogs* dialogs, BusyPointer* pointer, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    initResources();
    useUiFontFamilyEverywhere();
    installTranslations();
    // Before any box or grid is asked for: an interface once made stays.
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Gildrake  (module de changement des Artefacts...)"));
    setWindowIcon(QIcon(QStringLiteral(":/gildrake/gildrake.png")));
    setFont(uiFont(UiFont::Regular));

    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    if (!pointer) {
        m_ownPointer = std::make_unique<QtBusyPointer>();
        pointer = m_ownPointer.get();
    }
    m_parts.dialogs = dialogs;
    m_parts.pointer = pointer;
    m_parts.workFolder = workFolderOfThisProgram();
    m_parts.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

#ifndef QT_NO_SESSIONMANAGER
    // Direct, as Qt asks: the session manager waits for the answer inside the signal.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            gui, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) {
                QtSessionEnd session(manager);
                commitData(session);
            },
            Qt::DirectConnection);
    }
#endif

    // The designed shapes of the four tables.
    for (Grid* hidden : {&m_parts.sprCache, &m_parts.sprSauve}) {
        hidden->setColumnCount(1);
        hidden->setRowCount(1);
        hidden->setTextCapacity(1, 1, 999);
    }
    m_parts.sprCreat.setColumnCount(2);
    m_parts.sprCreat.setRowCount(1);
    m_parts.sprValeurs.setColumnCount(2);
    m_parts.sprValeurs.setRowCount(1);

    buildMenu();
    buildControls();
    addFindMenu(menuBar(), m_find);
    addHistoryItems(menuBar()->findChild<QMenu*>(QStringLiteral("mnu_03")), m_parts);
    addModificationsItem();
    for (QAction* top : menuBar()->actions())
        if (QMenu* m = top->menu())
            m->installEventFilter(this);
    applyTabOrder();
    installGoldValidator(m_parts);
    wireEvents();

    setAcceptDrops(true);
    // The text boxes take drops of their own: a file goes to the window wherever it lands.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->installEventFilter(this);

    // The bar keeps the height it has now: Windows' style would make it a pixel taller once
    // shown, and the foot of the client area would be cut.
    menuBar()->setFixedHeight(menuBar()->sizeHint().height());
    // The designed size is the least, until a screen too small for it (showEvent).
    centralWidget()->setMinimumSize(ClientWidth, ClientHeight);
    resize(ClientWidth, ClientHeight + menuBar()->height());
    m_parts.txtFichierExt->setFocus();
}

MainWindow::~MainWindow()
{
    // The views observe the grids in m_parts: take them down while the grids still exist.
    delete takeCentralWidget();
}

void MainWindow::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setFont(uiFont(UiFont::Regular));
    QMenu* menu = bar->addMenu(QStringLiteral("&Les AutoMods"));
    menu->setObjectName(QStringLiteral("mnu_01"));
    menu->setFont(uiFont(UiFont::Regular));
    m_parts.mnu_01 = menu->menuAction();
    m_parts.mnu_01->setObjectName(QStringLiteral("mnu_01"));
    m_parts.mnu_01->setEnabled(false);
    m_parts.mnu_01_1 = menu->addAction(QStringLiteral("&L'ambidextrie ---> (Par Tarvel)"));
    m_parts.mnu_01_1->setObjectName(QStringLiteral("mnu_01_1"));
    m_parts.mnu_01_2 = menu->addAction(
        QStringLiteral("&Rectification sur la 'médaille du courage' ---> (Par Morsang)"));
    m_parts.mnu_01_2->setObjectName(QStringLiteral("mnu_01_2"));

    addCodePageMenu(bar, m_parts);
}

void MainWindow::addModificationsItem()
{
    auto* menu = menuBar()->findChild<QMenu*>(QStringLiteral("mnu_03"));
    QAction* find = findChild<QAction*>(QStringLiteral("mnu_03_1"));
    auto* item = new QAction(QStringLiteral("&Modifications…"), menu);
    item->setObjectName(QStringLiteral("mnuModifications"));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    menu->insertAction(find, item);
    menu->insertSeparator(find);
    connect(item, &QAction::triggered, this, [this] {
        auto* window = new ModificationsWindow(m_parts, this);
        // As a find does: the list's cursor moves and the panel follows.
        connect(window, &ModificationsWindow::lineChosen, this, [this](int listRow) {
            m_sprCreat->moveCursorTo(listRow);
            m_sprCreat->setFocus();
            sprCreat_KeyUp(m_parts, 0, 0);
        });
        window->show();
    });
}

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->resize(ClientWidth, ClientHeight);
    client->installEventFilter(this);
    setCentralWidget(client);
    MainParts& p = m_parts;

    QLabel* label1 = makeLabel(client, "Label1",
                               QStringLiteral("Etape n°1 : Localisation du fichier Building.txt"),
                               twipRect(120, 105, 4590, 285), true);
    p.txtFichierExt = makeTextBox(client, "txtFichierExt", twipRect(120, 345, 4275, 300));
    nameAfter(label1, p.txtFichierExt);
    p.txtFichierExt->setReadOnly(true);
    p.cmdoFic = makeButton(client, "cmdoFic", QStringLiteral("..."),
                           QStringLiteral("Rechercher le fichier \"CRTRAITS.txt\""),
                           twipRect(4455, 345, 570, 315));
    p.cmdLoad = makeButton(client, "cmdLoad", QStringLiteral("Charger un 'spt'"),
                           QStringLiteral("Permet de recharger un fichier de travail..."),
                           twipRect(5130, 345, 1740, 315));
    makeLabel(client, "Label2",
              QStringLiteral("Etape n°2 : Extraction des entêtes et construction des choix"),
              twipRect(120, 825, 5400, 285), true);
    p.cmdConstruct = makeButton(client, "cmdConstruct", QStringLiteral("Construction..."),
                                QString(), twipRect(120, 1080, 1935, 375));
    makeLabel(client, "Label3", QStringLiteral("Etape n°3 : Changements dans les données"),
              twipRect(120, 1665, 5400, 285), true);

    m_sprCreat =
        new GridView(p.sprCreat, {QStringLiteral("..."), QStringLiteral("Nom des Artefacts...")},
                     {5.25, 47.35}, client);
    m_sprCreat->setObjectName(QStringLiteral("sprCreat"));
    m_sprCreat->setAccessibleName(QStringLiteral("Nom des Artefacts..."));
    m_sprCreat->setGeometry(twipRect(120, 1920, 6210, 2055));
    p.sprCreatView = m_sprCreat;
    // The view counts columns from 0, the grid from 1.
    m_sprCreat->setSearchColumn(layout::ListNameColumn - 1);
    m_sprCreat->gridModel()->setLabelColumn(layout::ListNameColumn - 1);
    m_sprCreat->gridModel()->describeColour(layout::MarkerColor, QStringLiteral("ligne validée"));

    p.cmdPlus = makeButton(client, "cmdPlus", QStringLiteral("C+"),
                           QStringLiteral("Valide les changement de cette ligne..."),
                           twipRect(6360, 1920, 510, 285));
    p.cmdPlus->setEnabled(false);
    p.cmdMoins = makeButton(client, "cmdMoins", QStringLiteral("C-"),
                            QStringLiteral("Retour à la version originale de la ligne..."),
                            twipRect(6360, 2235, 510, 285));
    p.cmdMoins->setEnabled(false);
    m_find = new FindBar(p, m_sprCreat, client);
    m_find->setGeometry(twipRect(2340, 1110, 4530, 345));

    QLabel* label21 = makeLabel(client, "Label21", QStringLiteral("Nom de votre Fichier :"),
                                twipRect(120, 4050, 2265, 195), false);
    p.txtNewName = makeProgramTextBox(client, "txtNewName", twipRect(1740, 4005, 1980, 285), 16);
    nameAfter(label21, p.txtNewName);

    p.fraRESS = new PanelFrame(QStringLiteral("Données Paramétrables"), client);
    p.fraRESS->setObjectName(QStringLiteral("fraRESS"));
    p.fraRESS->setFont(uiFont(UiFont::FrameCaption));
    p.fraRESS->setGeometry(twipRect(120, 4320, 6720, 1950));
    p.fraRESS->setFocusPolicy(Qt::NoFocus);
    QLabel* label19 = nullptr;
    QLabel* label4 = nullptr;
    {
        QGroupBox* frame = p.fraRESS;
        m_sprValeurs = new GridView(
            p.sprValeurs, {QStringLiteral("Etat Validité"), QStringLiteral("Positionnement")},
            {25.87, 27.87}, frame);
        m_sprValeurs->setObjectName(QStringLiteral("sprValeurs"));
        m_sprValeurs->gridModel()->setLabelColumn(layout::SlotNameColumn - 1);
        m_sprValeurs->setAccessibleName(frame->title());
        m_sprValeurs->setFont(uiFont(UiFont::Regular));
        m_sprValeurs->setGeometry(twipRect(120, 270, 6495, 1185));
        label19 = makeLabel(frame, "Label19", QStringLiteral("Coût en Or__________"),
                            twipRect(75, 1560, 1695, 270), false);
        p.txtOR = makeProgramTextBox(frame, "txtOR", twipRect(1470, 1500, 1065, 285), 10);
        nameAfter(label19, p.txtOR);
        p.txtOR->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label4 = makeLabel(frame, "Label4", QStringLiteral("Classe__________"),
                           twipRect(2670, 1560, 1695, 270), false);
        p.txtClasse = makeProgramTextBox(frame, "txtClasse", twipRect(3975, 1500, 390, 285), 1);
        nameAfter(label4, p.txtClasse);
        p.txtClasse->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A typed class would never reach the table; the box only shows it.
        p.txtClasse->setReadOnly(true);
        p.txtOR->raise();
        p.txtClasse->raise();
    }
    p.fraRESS->hide();

    auto* image = new QLabel(client);
    image->setObjectName(QStringLiteral("Image1"));
    const QPixmap foot(QStringLiteral(":/gildrake/foot.jpg"));
    image->setPixmap(foot);
    image->setGeometry(
        QRect(QPoint(tw(30), tw(6300)), foot.isNull() ? QSize(337, 49) : foot.size()));
    image->setFocusPolicy(Qt::NoFocus);

    QLabel* label20 = makeLabel(client, "Label20", QStringLiteral("Etape n°4 : La FIN"),
                                twipRect(5160, 6390, 1695, 255), true);
    p.cmdCreer = makeButton(client, "cmdCreer", QStringLiteral("Création du fichier"),
                            QStringLiteral("Appuyez sur ce bouton pour déclencher la création de "
                                           "votre fichier et du texte d'info..."),
                            twipRect(5160, 6630, 1695, 405));
    p.cmdCreer->setEnabled(false);

    // Text boxes stand over the ends of their labels.
    p.txtFichierExt->raise();
    p.txtNewName->raise();

    // Extra width goes to the path box, the list's names and the slot table, extra height to
    // the list and the slot table; the rest keeps its size beside its neighbours.
    using enum Anchor;
    const std::pair<QWidget*, Anchors> anchors[] = {
        {p.txtFichierExt, Widens},
        {p.cmdoFic, FollowsRight},
        {p.cmdLoad, FollowsRight},
        {m_find, Widens},
        {m_sprCreat, Widens | TakesListHeight},
        {p.cmdPlus, FollowsRight},
        {p.cmdMoins, FollowsRight},
        {label21, BelowList},
        {p.txtNewName, BelowList},
        {p.fraRESS, Widens | BelowList | TakesSlotHeight},
        {m_sprValeurs, Widens | TakesSlotHeight},
        {label19, BelowSlots},
        {p.txtOR, BelowSlots},
        {label4, BelowSlots},
        {p.txtClasse, BelowSlots},
        {image, BelowList | BelowSlots},
        {label20, FollowsRight | BelowList | BelowSlots},
        {p.cmdCreer, FollowsRight | BelowList | BelowSlots},
    };
    for (const auto& [control, anchor] : anchors)
        m_layout.add(control, anchor);
    // Each table keeps three whole rows on the smallest screen.
    m_listSpare = std::max(m_sprCreat->height() - m_sprCreat->heightShowing(3), 0);
    m_slotSpare = std::max(m_sprValeurs->height() - m_sprValeurs->heightShowing(3), 0);
}

void MainWindow::applyTabOrder()
{
    const MainParts& p = m_parts;
    // The find field, while it is open, stands between "Construction..." and the list.
    const QList<QWidget*> order = {p.txtFichierExt, p.cmdoFic,    p.cmdConstruct, m_find->field(),
                                   m_sprCreat,      p.cmdCreer,   p.txtOR,        p.cmdPlus,
                                   p.cmdMoins,      p.txtNewName, p.cmdLoad,      m_sprValeurs,
                                   p.txtClasse};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
}

void MainWindow::wireEvents()
{
    MainParts& p = m_parts;
    connect(p.cmdoFic, &QPushButton::clicked, this, [this] { cmdoFic_Click(m_parts); });
    connect(p.cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(m_parts); });
    connect(p.cmdConstruct, &QPushButton::clicked, this, [this] {
        m_warmth.stop();
        cmdConstruct_Click(m_parts);
    });
    connect(p.cmdPlus, &QPushButton::clicked, this, [this] { cmdPlus_Click(m_parts); });
    connect(p.cmdMoins, &QPushButton::clicked, this, [this] { cmdMoins_Click(m_parts); });
    connect(p.cmdCreer, &QPushButton::clicked, this, [this] { cmdCreer_Click(m_parts); });
    connect(p.mnu_01_1, &QAction::triggered, this, [this] { mnu_01_1_Click(m_parts); });
    connect(p.mnu_01_2, &QAction::triggered, this, [this] { mnu_01_2_Click(m_parts); });
    // textChanged also follows the program's own setText, which the handler relies on.
    connect(p.txtOR, &QLineEdit::textChanged, this, [this] { txtOR_Change(m_parts); });
    connect(m_sprCreat, &GridView::Click, this,
            [this](int col, int row) { sprCreat_Click(m_parts, col, row); });
    connect(m_sprCreat, &GridView::KeyUp, this,
            [this](int keyCode, int shift) { sprCreat_KeyUp(m_parts, keyCode, shift); });
    connect(m_sprValeurs, &GridView::Click, this,
            [this](int col, int row) { sprValeurs_Click(m_parts, col, row); });
    // A find moves the list's cursor as a key in the list does; the panel follows the same way.
    connect(m_find, &FindBar::moved, this, [this] { sprCreat_KeyUp(m_parts, 0, 0); });
}

void MainWindow::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_parts.sprCreat.setRowCount(0);
    // The title window's click handler is still on the stack: never delete it here.
    if (m_titleWindow) {
        m_titleWindow->hide();
        m_titleWindow->deleteLater();
        m_titleWindow = nullptr;
    }
    setWindowTitle(windowTitle() + QStringLiteral(" v") + QString::number(GILDRAKE_VERSION_MAJOR) +
                   QLatin1Char('.') + QString::number(GILDRAKE_VERSION_MINOR));
    if (!m_startFile.isEmpty())
        fileDropped(m_parts, m_startFile);
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!m_loaded && !event->spontaneous()) {
        Form_Load();
        fitToScreen();
        m_fitPending = true;
    }
    QMainWindow::showEvent(event);
}

void MainWindow::fitToScreen()
{
    if (const QScreen* screen = this->screen())
        fitInto(screen->availableGeometry(), frameMarginsNow());
}

int MainWindow::smallestClientHeight() const
{
    return ClientHeight - m_listSpare - m_slotSpare;
}

void MainWindow::fitInto(const QRect& area, const QMargins& frame)
{
    const int bar = menuBar()->height();
    const int room = area.height() - frame.top() - frame.bottom() - bar;
    const int height = std::clamp(room, smallestClientHeight(), int(ClientHeight));
    centralWidget()->setMinimumSize(ClientWidth, height);
    // The window's own least size follows once its layout has seen the new one.
    layout()->activate();
    // Centred; a window larger than the area still shows its title bar and left edge. The
    // position is the client area's: move() would need a frame Qt may not know yet.
    const QSize inner(ClientWidth, height + bar);
    const QSize outer = inner.grownBy(frame);
    const QPoint corner(area.x() + std::max((area.width() - outer.width()) / 2, 0),
                        area.y() + std::max((area.height() - outer.height()) / 2, 0));
    setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), inner));
}

QMargins MainWindow::frameMarginsNow() const
{
    const QWindow* window = windowHandle();
    const QMargins known = window ? window->frameMargins() : QMargins();
    if (!known.isNull()) {
        // At a fractional scale the frame comes in whole logical pixels, rounded: one more
        // each side keeps the true frame inside the area.
        const qreal ratio = devicePixelRatioF();
        return ratio == std::floor(ratio) ? known : known + QMargins(1, 1, 1, 1);
    }
    // Until a window manager has framed the window: a title bar as tall as the style's.
    return QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 0, 0);
}

void MainWindow::layoutClient()
{
    const QSize size = centralWidget()->size();
    m_layout.apply(shareExtra(size.width() - ClientWidth, size.height() - ClientHeight, m_listSpare,
                              m_slotSpare));
}

// An X window manager frames the window only once it is mapped; by the first paint the frame
// is known, and the fit is made again with it.
bool MainWindow::event(QEvent* event)
{
    if (m_fitPending && event->type() == QEvent::Paint) {
        m_fitPending = false;
        QMetaObject::invokeMethod(this, &MainWindow::fitToScreen, Qt::QueuedConnection);
        addProcessWarmth(m_warmth); // what the title window had no time for
        addHiddenPanelWarmth(m_warmth, m_parts.fraRESS);
        addClickWarmth(m_warmth, qobject_cast<CommandButton*>(m_parts.cmdConstruct));
        addLabelInkWarmth(m_warmth, this);
        addOverflowWarmth(m_warmth, m_sprCreat);
        addOverflowWarmth(m_warmth, m_sprValeurs);
        m_warmth.start();
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayDiscardChanges(m_parts, Discard::Quit)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    fileDropped(m_parts, path);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && textBoxTakesHistoryKey(box, event))
        return true;
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == centralWidget())
            layoutClient();
        break;
    case QEvent::KeyPress:
        // Esc closes a menu of the bar, yet Qt leaves the bar holding the keyboard with
        // nothing shown, where the next letter would open a menu. One Esc leaves both: the
        // bar's own Esc, once the menu is closed, gives the focus back.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            qobject_cast<QMenu*>(watched)) {
            QMetaObject::invokeMethod(
                menuBar(),
                [bar = menuBar()] {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(bar, &escape);
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Plain text still drops into the box.
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            break;
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::commitData(SessionEnd& session)
{
    sessionEnding(m_parts, session);
}

Rescue MainWindow::rescueUnsavedWork()
{
    return rescueBeforeTheEnd(m_parts);
}

} // namespace gildrake
