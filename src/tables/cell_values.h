#pragma once

#include <QLatin1StringView>

namespace gildrake::cells
{

// The few texts the program itself writes into a trait table and its check boxes, and tests
// for exactly. Beside the layout rules of trait_layout.h, which say where they stand.

// A slot column's mark where the artifact may be worn.
inline constexpr QLatin1StringView SlotAllowed("x", 1);
// What the program writes to clear a slot.
inline constexpr QLatin1StringView SlotCleared(" ", 1);
// A check-box cell, ticked and not.
inline constexpr QLatin1StringView Ticked("1", 1);
inline constexpr QLatin1StringView Unticked("0", 1);

} // namespace gildrake::cells
