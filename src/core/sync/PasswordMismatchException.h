#pragma once

#include "Failure.h"

namespace velnor {

// The cloud vault cannot be opened with the local master password. Shown as its
// message alone, which tells the user how to get the two vaults in step again.
class PasswordMismatchException : public Failure {
public:
    PasswordMismatchException()
        : Failure(QStringLiteral(
              "Your local vault uses a different master password than your cloud vault. "
              "Please use the same master password on all devices to sync.\n\n"
              "To fix this:\n"
              "1. Delete your local vault\n"
              "2. Log in again and restore from cloud\n"
              "3. Or overwrite cloud vault with local vault")) {}

    QString textForm() const override { return message(); }
};

} // namespace velnor
