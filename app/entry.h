#pragma once
#include <string>

#include "core/picturefile.h"   // IsJpegName

// Data entry: the start routine of every measurement.

// Lets the user choose a picture and answer the parameter prompts, loads the picture and hands
// over to OpenResultFiles. Acts only while the main window is the active window.
void EnterData();

// True when a time text has the form hh:mm:ss (8 characters, ':' at the 3rd and 6th).
bool IsTimeText(const std::string& text);
