#pragma once

#include "Failure.h"

namespace velnor {

// Text that should have been Base64 or JSON and is not. Sync tells a wrong master
// password apart from a network failure by the "FormatException" prefix, so the
// prefix is part of the contract, not decoration.
class FormatFailure : public Failure {
public:
    using Failure::Failure;
    QString textForm() const override { return QStringLiteral("FormatException: ") + message(); }
};

// An argument a cipher cannot work with: a ciphertext that is not whole blocks or a
// padding that does not check out (usually a wrong key). Printed as
// "Invalid argument(s): <message>", which sync also recognises.
class InvalidArgumentFailure : public Failure {
public:
    using Failure::Failure;
    QString textForm() const override {
        return QStringLiteral("Invalid argument(s): ") + message();
    }
};

} // namespace velnor
