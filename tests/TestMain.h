// Runs several Qt Test classes in one executable under one application object. Test function
// names on the command line select functions of whichever classes have them.
#pragma once

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTest>
#include <vector>

namespace detail {

inline bool hasFunction(const QObject &test, const QByteArray &arg)
{
    const QByteArray function = arg.split(':').first();
    const QMetaObject *meta = test.metaObject();
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
        if (meta->method(m).name() == function)
            return true;
    return false;
}

// The arguments for one class: options (and their values) as given, only its own function
// names; empty when functions were named and none of them is this class's.
inline std::vector<char *> argumentsFor(const QObject &test, int argc, char **argv)
{
    std::vector<char *> args{argv[0]};
    bool named = false;
    bool own = false;
    bool optionValue = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionValue || arg.startsWith('-')) {
            args.push_back(argv[i]);
            optionValue = !optionValue && (arg == "-o" || arg == "-maxwarnings" || arg == "-eventdelay"
                                           || arg == "-keydelay" || arg == "-mousedelay");
            continue;
        }
        named = true;
        if (hasFunction(test, arg)) {
            own = true;
            args.push_back(argv[i]);
        }
    }
    if (named && !own)
        return {};
    return args;
}

} // namespace detail

template <typename Test>
int runTestClass(int argc, char **argv)
{
    Test test;
    std::vector<char *> args = detail::argumentsFor(test, argc, argv);
    return args.empty() ? 0 : QTest::qExec(&test, int(args.size()), args.data());
}

template <typename... Tests>
int runTestClasses(int argc, char **argv)
{
    int status = 0;
    ((status |= runTestClass<Tests>(argc, argv)), ...);
    return status;
}
