// Program entry of tessaro-series: the path of a measured series (see app/seriescommand.h).
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "series/seriescommand.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A PNG plot needs fonts, and so an application; it runs without a display.
    std::unique_ptr<QGuiApplication> application;
    if (SeriesCommandDrawsPng(args)) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    return RunSeriesCommand(args, std::cout, std::cerr);
}
