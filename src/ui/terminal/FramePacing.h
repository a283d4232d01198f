#pragma once

namespace velnor {

// Call before the QGuiApplication exists. On X11, Qt starts a requested frame
// only after a 5 ms idle timer, which alone is several times the time a typed
// key takes to come back over SSH; with this, frames start as soon as output
// arrives. A value the user set in the environment is kept.
void startFramesWithoutIdleWait();

// Call after the QGuiApplication exists and before the first window. Where
// OpenGL is only a CPU rasteriser (no GPU: virtual machines, remote X, Xvfb),
// Qt Quick's own software renderer redraws just the changed rows and shows a
// frame several times sooner than drawing the whole window through emulated
// OpenGL, so it is chosen there. A renderer the user asked for is kept.
void preferSoftwareRenderingWithoutGpu();

} // namespace velnor
