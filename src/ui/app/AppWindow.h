#pragma once

class QGuiApplication;
class QQmlApplicationEngine;

namespace velnor {

// Application-wide settings that must precede the first window: names, the bundled
// fonts with JetBrains Mono as the default, and the restyled Basic controls.
void prepareApplication(QGuiApplication& app);

// Loads the root (MainApp.qml) into the engine. False when it failed to load.
bool loadMainApp(QQmlApplicationEngine& engine);

} // namespace velnor
