#pragma once

namespace gildrake
{

// Registers the pictures, fonts and translations compiled into the widget library; safe to
// call more than once.
void initResources();

} // namespace gildrake
