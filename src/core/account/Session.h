#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace velnor {

// One signed-in device of the account, as the sessions list reports it.
struct Session {
    QString sessionId;
    QString deviceName;
    QString deviceType;
    QString city;
    QString country;
    bool isCurrent = false;

    // Missing or null fields take their defaults; `session_id` is required, and a
    // present value of the wrong type throws TypeFailure. `is_current` is true
    // only for the JSON value true.
    static Session fromJson(const nlohmann::ordered_json& json);
};

} // namespace velnor
