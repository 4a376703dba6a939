// tessaro-predict: predictions of Mercury's transits (see predictcommand.h).
#include <iostream>

#include <QCoreApplication>

#include "predict/predictcommand.h"

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tessaro-predict");
    QCoreApplication::setApplicationVersion(PredictCommandVersion);
    return RunPredictCommand(QCoreApplication::arguments(), std::cout, std::cerr);
}
