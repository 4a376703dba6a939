#pragma once
// While the program works for a while (a picture decoded, a fit computed, a wait): what is drawn
// is shown first, and the mouse pointer shows that the program is busy.

// Shows everything drawn so far in the main window at once, without running the event loop.
void ShowDrawingNow();

// The busy mouse pointer for the lifetime of the object; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// How often the busy pointer has been shown since the program started.
int BusyCursorUses();
