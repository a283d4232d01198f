#pragma once

#include "AppDriver.h"

namespace velnor::test {

// From the unlock screen of a restarted app to the main screen.
void unlockVault(AppDriver& app, const QString& masterPassword);

// Unlocks, then on the pages adds a host with a new key typed in place, edits it,
// adds and deletes a second key, adds a snip, and syncs with the bubble.
void workOnPagesAndSync(AppDriver& app, const QString& masterPassword);

// Unlocks on the other device, syncs with the bubble and checks that what the
// first device did is here: the edited host with its key, the snip, no deleted key.
void syncAndFindTheChanges(AppDriver& app, const QString& masterPassword);

} // namespace velnor::test
