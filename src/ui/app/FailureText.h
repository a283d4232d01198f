#pragma once

#include "Failure.h"

#include <QString>
#include <exception>

namespace velnor {

// The text a screen prints after its own prefix ("Failed to save host: ").
// Program failures print their text form; anything else (a library's
// exception) prints the way a plain failure would.
inline QString failureText(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->textForm();
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

} // namespace velnor
