#pragma once

namespace velnor {

// Registers the bundled font files ("JetBrains Mono" for all text, "Material Icons"
// for icon ligatures) with the application, so text looks the same whether or not
// the desktop has these fonts installed. Call once after the QGuiApplication exists.
void loadApplicationFonts();

} // namespace velnor
