#include <QCoreApplication>
#include <gtest/gtest.h>

// GoogleTest under a Qt event loop: the services under test use QtNetwork and
// coroutines that resume from the loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
