// Routes the device library's log lines into Qt's message system, where
// whatever message handler the application installed receives them.
#pragma once

// Call once at start-up, before threads start.
void installQtLogOutput();
