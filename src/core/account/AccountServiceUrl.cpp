/*
 * Picks the account service address from VELNOR_ACCOUNT_SERVICE_URL when that variable is
 * non-empty, and otherwise from the build's compiled-in value.
 */
#include "account/AccountServiceUrl.h"

#include <QtGlobal>

#ifndef VELNOR_ACCOUNT_SERVICE_URL
#error "VELNOR_ACCOUNT_SERVICE_URL must be defined by the build"
#endif

namespace velnor {

QUrl accountServiceUrl() {
    const QString override = qEnvironmentVariable("VELNOR_ACCOUNT_SERVICE_URL");
    // An unset variable and one set to the empty string both fall back to the build value.
    return QUrl(override.isEmpty() ? QStringLiteral(VELNOR_ACCOUNT_SERVICE_URL) : override);
}

} // namespace velnor
