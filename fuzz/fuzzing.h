#pragma once
// Shared by the fuzz targets: a broken property ends the run like a crash, the drawing
// surface on Qt's offscreen platform, and a scratch folder for the files a target reads.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Stops the run with the broken property; libFuzzer keeps the input that broke it.
void Require(bool holds, const char* property);

// The application object and the main window with its drawing surface, as the program has
// them, on a screen without a display. They live until the process ends.
void StartSurface();

// Writes the bytes to the file name in a folder of this process's own (removed at a normal
// end) and returns the file's full path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

} // namespace fuzzing
