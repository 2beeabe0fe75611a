// Runs several Qt Test classes in one executable under one application object. Test function
// names on the command line run only the classes that have them.
#pragma once

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTest>

namespace detail {

// True when argv names no test function, or names one of test's.
inline bool selected(const QObject &test, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-'))
            return true; // options: leave the choice to QTest
        named = true;
        const QByteArray function = arg.split(':').first();
        const QMetaObject *meta = test.metaObject();
        for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
            if (meta->method(m).name() == function)
                return true;
    }
    return !named;
}

} // namespace detail

template <typename Test>
int runTestClass(int argc, char **argv)
{
    Test test;
    return detail::selected(test, argc, argv) ? QTest::qExec(&test, argc, argv) : 0;
}

template <typename... Tests>
int runTestClasses(int argc, char **argv)
{
    int status = 0;
    ((status |= runTestClass<Tests>(argc, argv)), ...);
    return status;
}
