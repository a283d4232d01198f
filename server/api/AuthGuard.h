#pragma once

#include "api/ApiContext.h"

#include <httplib.h>

namespace velnor::accountd {

struct Caller {
    Account account;
    DeviceSession session;
};

// The one gate of every authenticated route: a valid bearer access token whose
// device session still exists. Refuses with 401 otherwise, so revoking a
// device takes effect on its very next request.
Caller authenticate(const httplib::Request& request, ApiContext& context);

} // namespace velnor::accountd
