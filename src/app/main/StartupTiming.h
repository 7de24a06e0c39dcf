#pragma once
// Measuring start-up from outside: with LUMIVRA_QUIT_AFTER_PAINT=1 in the environment the
// editor prints, on standard output, the milliseconds from the start of the process to the
// first paint of the main window ("first window paint: N ms") and, when a picture was named
// on the command line, to the first paint of its canvas ("first picture paint: N ms"), then
// quits without saving settings. bench/startup.sh runs it. Not a user option.
class QApplication;

namespace lumivra {

class TMainForm;

// Installs the measuring filter when the variable asks for it; does nothing otherwise.
void InstallStartupTiming(QApplication& app, TMainForm& form, bool waitForPicture);

// Milliseconds since the process started (the kernel's record of the start, in clock ticks
// of 10 ms on common kernels, plus the precise time since).
double MillisecondsSinceProcessStart();

} // namespace lumivra
