#pragma once

#include "editing/seams.h"

namespace gildrake
{

// The hourglass over the whole application, the way a long handler shows it.
class QtBusyPointer : public BusyPointer
{
public:
    ~QtBusyPointer() override;
    void showBusy() override;
    void showDefault() override;

private:
    // Qt stacks override cursors; a second showBusy() must not need two showDefault().
    bool m_busy = false;
};

} // namespace gildrake
