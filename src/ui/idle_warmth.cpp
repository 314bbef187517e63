#include "idle_warmth.h"

#include "command_button.h"
#include "editing/program_text_box.h"
#include "grid_view.h"
#include "panel_frame.h"
#include "plain_label.h"
#include "tables/code_page.h"
#include "tables/grid.h"
#include "tables/text_codec.h"
#include "ui_font.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace gildrake
{

void IdleWarmth::start()
{
    if (m_started)
        return;
    m_started = true;
    // A zero timer fires once the window system's events are handled: each step waits for
    // the player's input, never the other way round.
    auto* timer = new QTimer(this);
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (finished()) {
            timer->stop();
            return;
        }
        runNext();
    });
    timer->start();
}

void IdleWarmth::runNext()
{
    // The step may stop the warmth and clear the list under it.
    Step step = std::move(m_steps[m_next++]);
    step();
}

namespace
{

bool processWarm = false;

// The glyph cache keeps a glyph apart for each quarter-pixel offset it is drawn at, and a
// cell's text puts its letters at any of them.
constexpr int SubpixelPositions = 4;

// Every letter a French or Latin-1 table may show, in each of the window's fonts: ASCII, or
// the accented half, each letter at a given quarter-pixel offset.
void paintGlyphs(UiFont kind, bool accented, int quarter)
{
    QString letters;
    if (!accented) {
        for (char16_t c = 0x20; c < 0x7F; ++c)
            letters += QChar(c);
    } else {
        for (char16_t c = 0xA0; c <= 0xFF; ++c)
            letters += QChar(c);
        letters += QStringLiteral("œŒ€…«»");
    }
    // Wide enough for every glyph to be drawn: a clipped one would never be loaded.
    const QFont font = uiFont(kind);
    QPixmap canvas(QFontMetrics(font).horizontalAdvance(letters) + 8, 24);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.drawText(QPointF(2 + qreal(quarter) / SubpixelPositions, 18), letters);
}

// A table in Windows-1252 with enough accents for the page to be detected.
QByteArray sampleTable()
{
    QByteArray bytes = "Table\r\nNom\tOr\tS1\tClasse\tDescription\r\n";
    for (const char* name : {"Épée de l'Aube", "Bâton de Célérité", "Heaume Éternel"}) {
        codec::append(CodePage::Windows1252, QString::fromUtf8(name), bytes);
        bytes += "\t500\tx\tT\t";
        codec::append(CodePage::Windows1252,
                      QStringLiteral("Forgée près des falaises, elle luit à l'aube."), bytes);
        bytes += "\r\n";
    }
    return bytes;
}

// A throwaway list and slot table in their frame, shown nowhere: their first paints load
// what the window's own first ones need (the views' and the style's code, check boxes).
struct Rehearsal {
    Grid list;
    Grid slotTable;
    std::unique_ptr<QWidget> listView;
    std::unique_ptr<QGroupBox> frame;
};

void buildRehearsal(Rehearsal& r)
{
    r.list.setColumnCount(2);
    r.list.setRowCount(12);
    r.slotTable.setColumnCount(2);
    r.slotTable.setRowCount(6);
    for (int row = 1; row <= 12; ++row)
        r.list.setText(row, 2, QStringLiteral("Épée de l'Aube %1").arg(row));
    r.list.setBackColor(2, 1, 0x0000FF);
    for (int row = 1; row <= 6; ++row) {
        r.slotTable.makeCheckBox(row, 1, QStringLiteral("Autorisation"), 0);
        r.slotTable.setText(row, 1, row % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        r.slotTable.setText(row, 2, QStringLiteral("Main droite"));
    }
    auto* list =
        new GridView(r.list, {QStringLiteral("..."), QStringLiteral("Nom")}, {5.25, 47.35});
    list->setFont(uiFont(UiFont::Regular));
    list->setGeometry(0, 0, 414, 137);
    r.listView.reset(list);

    r.frame = std::make_unique<QGroupBox>(QStringLiteral("Données Paramétrables"));
    r.frame->setFont(uiFont(UiFont::FrameCaption));
    r.frame->setGeometry(0, 0, 448, 130);
    auto* slotView = new GridView(r.slotTable, {QStringLiteral("Etat"), QStringLiteral("Place")},
                                  {25.87, 27.87}, r.frame.get());
    slotView->setFont(uiFont(UiFont::Regular));
    slotView->setGeometry(8, 18, 433, 79);
    auto* gold = new ProgramTextBox(10, r.frame.get());
    gold->setFont(uiFont(UiFont::Regular));
    gold->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gold->setGeometry(98, 100, 71, 19);
    gold->setProgramText(QStringLiteral("8125"));
    auto* label = new QLabel(QStringLiteral("Coût en Or"), r.frame.get());
    label->setFont(uiFont(UiFont::Regular));
    label->setGeometry(5, 104, 113, 18);
}

void paintOffScreen(QWidget* widget)
{
    QPixmap canvas(widget->size());
    widget->render(&canvas);
}

} // namespace

void addProcessWarmth(IdleWarmth& warmth)
{
    if (processWarm)
        return;
    // The system's fonts are listed first, then ours are added: two steps, each shorter.
    warmth.add([] { QFontDatabase::families(); });
    warmth.add(useUiFontFamilyEverywhere);
    for (UiFont kind : {UiFont::Regular, UiFont::Bold, UiFont::FrameCaption}) {
        for (bool accented : {false, true}) {
            for (int quarter = 0; quarter < SubpixelPositions; ++quarter)
                warmth.add([=] { paintGlyphs(kind, accented, quarter); });
        }
    }
    // The busy pointer's first showing reads the cursor theme from disk; a window that is
    // never shown takes it first.
    warmth.add([] {
        QWindow hidden;
        hidden.create();
        hidden.setCursor(QCursor(Qt::WaitCursor));
    });
    warmth.add([] {
        Grid table;
        table.loadBytes(sampleTable());
    });
    auto rehearsal = std::make_shared<Rehearsal>();
    warmth.add([rehearsal] { buildRehearsal(*rehearsal); });
    warmth.add([rehearsal] { rehearsal->listView->ensurePolished(); });
    warmth.add([rehearsal] { paintOffScreen(rehearsal->listView.get()); });
    warmth.add([rehearsal] { rehearsal->frame->ensurePolished(); });
    warmth.add([rehearsal] { paintOffScreen(rehearsal->frame.get()); });
    warmth.add([rehearsal] {
        rehearsal->listView.reset();
        rehearsal->frame.reset();
        processWarm = true;
    });
}

void addHiddenPanelWarmth(IdleWarmth& warmth, QWidget* panel)
{
    const QPointer<QWidget> guarded(panel);
    warmth.add([guarded] {
        if (guarded && !guarded->isVisible())
            guarded->ensurePolished();
    });
    warmth.add([guarded] {
        if (guarded && !guarded->isVisible())
            paintOffScreen(guarded);
    });
    warmth.add([guarded] {
        if (auto* frame = qobject_cast<PanelFrame*>(guarded.data()))
            frame->pictureFrame();
    });
}

void addClickWarmth(IdleWarmth& warmth, CommandButton* button)
{
    const QPointer<CommandButton> guarded(button);
    warmth.add([guarded] {
        if (guarded)
            guarded->rehearseClickLooks();
    });
}

void addLabelInkWarmth(IdleWarmth& warmth, QWidget* window)
{
    const QPointer<QWidget> guarded(window);
    warmth.add([guarded] {
        if (!guarded)
            return;
        for (QLabel* label : guarded->findChildren<QLabel*>()) {
            if (auto* plain = dynamic_cast<PlainLabel*>(label))
                plain->inkRect();
        }
    });
}

void addOverflowWarmth(IdleWarmth& warmth, GridView* view)
{
    const QPointer<GridView> guarded(view);
    warmth.add([guarded] {
        if (guarded)
            guarded->rehearseOverflow();
    });
}

} // namespace gildrake
