#include "library/busy.h"

#include <QApplication>
#include <QCursor>

#include "library/FensterGraf.h"

namespace {
int Uses = 0;
}

void ShowDrawingNow()
{
    if (Grundfenster && Grundfenster->isVisible()) Grundfenster->repaint();
}

BusyCursor::BusyCursor()
{
    ++Uses;
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (qApp) QApplication::restoreOverrideCursor();
}

int BusyCursorUses() { return Uses; }
