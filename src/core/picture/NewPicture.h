#pragma once
// The arithmetic of the New picture dialog, kept here so the dialog and the tests share it.
#include <string>

namespace lumivra {

// A size edit's text as a number: SizeTextValue (core/picture/SizeCommands.h).

// The "Memory Used:" estimate: kilobytes = round(resolution^2 * width * height / 1024) * 3,
// plus that rounded quantity once more for a transparent background; shown as "351 Kb" up
// to 1024, else as megabytes with two decimals ("6.18 Mb").
std::string NewPictureMemoryText(long long width, long long height, long long resolution, bool transparent);

} // namespace lumivra
