#pragma once
// Small helpers shared by the tests.
#include <QMetaType>
#include <QString>
#include <array>
#include <stdexcept>

#include "app/state.h"

// The message of the std::runtime_error the call throws; empty when it throws none.
template <typename Call>
QString ErrorOf(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Circles and reals as columns of data-driven tests.
using Marked = std::array<Circle, 5>;
Q_DECLARE_METATYPE(Circle)
Q_DECLARE_METATYPE(Real)
Q_DECLARE_METATYPE(Marked)
