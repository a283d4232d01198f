#pragma once

#include "TestSshd.h"

#include <gtest/gtest.h>

namespace velnor::test {

// A fixture base that shares one real sshd among the tests of a suite and skips
// them where sshd cannot run (not root, no OpenSSH server).
template <typename Base = ::testing::Test> class WithTestSshd : public Base {
protected:
    static void SetUpTestSuite() {
        if (TestSshd::whyNotRunnable().isEmpty()) {
            sshd = new TestSshd;
            sshd->start();
        }
    }
    static void TearDownTestSuite() {
        delete sshd;
        sshd = nullptr;
    }
    void SetUp() override {
        const QString why = TestSshd::whyNotRunnable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        Base::SetUp();
    }

    static inline TestSshd* sshd = nullptr;
};

} // namespace velnor::test
