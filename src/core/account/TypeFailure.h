#pragma once

#include "Failure.h"

namespace velnor {

// A value from outside (a server response, a vault document) has the wrong JSON
// shape: a required field is missing or holds the wrong type. It is reported as
// itself, never mistaken for a network failure or a wrong master password, so its
// text must not read like either.
class TypeFailure : public Failure {
public:
    using Failure::Failure;
    QString textForm() const override { return QStringLiteral("TypeError: ") + message(); }
};

} // namespace velnor
