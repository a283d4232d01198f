#pragma once

#include <QUrl>

namespace velnor {

// The account service the process-wide services talk to: the build's setting, or
// VELNOR_ACCOUNT_SERVICE_URL from the environment when set (a local server for
// development and the end-to-end test).
QUrl accountServiceUrl();

} // namespace velnor
