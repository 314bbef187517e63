#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace gildrake
{

class CommandButton;
class GridView;

// Work a player's first construction would otherwise do cold (fonts and glyphs, the busy
// pointer, the reader and the page detection, the first paints of a list, a slot table and
// their frame), done while a window waits for the player: one short step per turn of the
// event loop, so that a click or a key between two steps is handled at once.
class IdleWarmth : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit IdleWarmth(QObject* parent = nullptr) : QObject(parent) {}

    void add(Step step) { m_steps.push_back(std::move(step)); }
    // Runs the steps from the next turn of the event loop on; a second call does nothing.
    void start();
    // The steps not yet run are dropped: the player is here.
    void stop() { m_steps.clear(); }
    bool finished() const { return m_next >= m_steps.size(); }

private:
    void runNext();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_started = false;
};

// The steps that need no window of the program's: what every first construction shares.
void addProcessWarmth(IdleWarmth& warmth);

// Polishes the hidden `panel` and paints it once off the screen, as its first showing would,
// and takes the picture of its frame when it is a PanelFrame.
void addHiddenPanelWarmth(IdleWarmth& warmth, QWidget* panel);

// Paints the looks the player's click on `button` will give it, ahead of the click
// (CommandButton::rehearseClickLooks).
void addClickWarmth(IdleWarmth& warmth, CommandButton* button);

// Measures where the text of each PlainLabel in `window` has ink, so that the strip a press
// or a text box losing the focus repaints over a label is skipped without laying it out.
void addLabelInkWarmth(IdleWarmth& warmth, QWidget* window);

// Paints `view` as a construction's rows will make it look (GridView::rehearseOverflow).
void addOverflowWarmth(IdleWarmth& warmth, GridView* view);

} // namespace gildrake
