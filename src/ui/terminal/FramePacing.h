#pragma once

namespace velnor {

// Call before the QGuiApplication exists. On X11, Qt starts a requested frame
// only after a 5 ms idle timer, which alone is several times the time a typed
// key takes to come back over SSH; with this, frames start as soon as output
// arrives. A value the user set in the environment is kept.
void startFramesWithoutIdleWait();

} // namespace velnor
