/*
 * Shares a change of the client area's size between the two tables, then places each control from
 * the geometry recorded when it was added. Working from that geometry keeps repeated resizes from
 * adding up.
 */
#include "client_layout.h"

#include <QWidget>

#include <algorithm>

namespace gildrake
{

ClientExtra shareExtra(int extraWidth, int extraHeight, int listSpare, int slotSpare)
{
    ClientExtra extra;
    extra.width = std::max(extraWidth, 0);
    // An odd pixel goes to the list: 7 gives the slot table 3 and the list 4.
    if (extraHeight >= 0) {
        extra.slotTable = extraHeight / 2;
        extra.list = extraHeight - extra.slotTable;
        return extra;
    }
    // With spares 60 and 40, a loss of 80 takes 60 from the list and 20 from the slot table; past
    // 100, neither shrinks further.
    extra.list = std::max(extraHeight, -listSpare);
    extra.slotTable = std::max(extraHeight - extra.list, -slotSpare);
    return extra;
}

void ClientLayout::add(QWidget* control, Anchors anchors)
{
    m_items.append({control, control->geometry(), anchors});
}

void ClientLayout::apply(const ClientExtra& extra) const
{
    for (const Item& item : m_items) {
        QRect r = item.designed;
        const Anchors a = item.anchors;
        if (a & Anchor::FollowsRight)
            r.translate(extra.width, 0);
        if (a & Anchor::Widens)
            r.setWidth(r.width() + extra.width);
        if (a & Anchor::BelowList)
            r.translate(0, extra.list);
        if (a & Anchor::BelowSlots)
            r.translate(0, extra.slotTable);
        if (a & Anchor::TakesListHeight)
            r.setHeight(r.height() + extra.list);
        if (a & Anchor::TakesSlotHeight)
            r.setHeight(r.height() + extra.slotTable);
        item.control->setGeometry(r);
    }
}

} // namespace gildrake
