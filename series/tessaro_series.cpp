// Program entry of tessaro-series: the path of a measured series (see series/seriescommand.h).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "series/seriescommand.h"

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A PNG plot needs fonts, and so a QGuiApplication; it runs without a display, on the
    // offscreen platform, which wants a private runtime folder: where the environment names none,
    // a fresh one of our own, removed at the end.
    std::unique_ptr<QTemporaryDir> runtimeFolder;
    std::unique_ptr<QCoreApplication> application;
    if (SeriesCommandDrawsPng(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeFolder = std::make_unique<QTemporaryDir>();
            if (runtimeFolder->isValid())
                qputenv("XDG_RUNTIME_DIR", runtimeFolder->path().toLocal8Bit());
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("tessaro-series");
    QCoreApplication::setApplicationVersion(SeriesCommandVersion);
    return RunSeriesCommand(QCoreApplication::arguments(), std::cout, std::cerr);
}
