#pragma once
#include <string>

// Data entry: the start routine of every measurement.

// Lets the user choose a picture and answer the parameter prompts, loads the picture and hands
// over to OpenResultFiles. Acts only while the main window is the active window.
void EnterData();

// True when a bare file name counts as a JPEG picture (".JPG" or ".JPEG" anywhere, any case).
bool IsJpegName(const std::string& bareName);

// True when a time text has the form hh:mm:ss (8 characters, ':' at the 3rd and 6th).
bool IsTimeText(const std::string& text);
