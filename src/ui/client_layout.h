#pragma once

#include <QFlags>
#include <QList>
#include <QRect>

class QWidget;

namespace gildrake
{

// How a control follows its container when the window is larger or smaller than designed.
// The artifact list and the slot table are the two that take height; whatever stands below
// one of them moves with it.
enum class Anchor {
    Widens = 0x1,       // takes the extra width
    FollowsRight = 0x2, // keeps its distance to the right edge
    BelowList = 0x4,
    BelowSlots = 0x8,
    TakesListHeight = 0x10,
    TakesSlotHeight = 0x20,
};
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// What the client area has beyond its designed size, and who takes it; negative on a
// screen too small for the designed height.
struct ClientExtra {
    int width = 0;
    int list = 0;
    int slotTable = 0;
};

// Shares height beyond the designed one: half to each table as the window grows; as it
// shrinks below, the list gives up rows first (it has the more to spare), each giving at
// most what it can spare (listSpare, slotSpare).
ClientExtra shareExtra(int extraWidth, int extraHeight, int listSpare, int slotSpare);

// The controls that move or grow, each with the place it was designed at.
class ClientLayout
{
public:
    // Takes the control's present geometry as its designed one.
    void add(QWidget* control, Anchors anchors);
    void apply(const ClientExtra& extra) const;

private:
    struct Item {
        QWidget* control;
        QRect designed;
        Anchors anchors;
    };
    QList<Item> m_items;
};

} // namespace gildrake
