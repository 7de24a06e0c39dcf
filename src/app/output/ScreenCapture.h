#pragma once
// "Screen capture..": the program's windows are hidden, after a second the primary screen
// is captured into a new document "Screenshot", and the windows come back.
//
// On X11 (and the other platforms Qt can grab from) QScreen::grabWindow takes the screen.
// On Wayland a program may not read the screen: the desktop portal's Screenshot call is
// used when the portal runs, otherwise the user gets a clear message.
#include <QImage>

#include <functional>

namespace lumivra {

class TMainForm;

// Takes the primary screen. Throws ELumivraError when the screen cannot be read.
QImage GrabPrimaryScreen();
// Replaces the grabber (tests); an empty function restores GrabPrimaryScreen. Returns the
// previous one.
using TScreenGrabber = std::function<QImage()>;
TScreenGrabber SetScreenGrabber(TScreenGrabber grabber);

// The whole command. waitMs is the pause between hiding the windows and the capture.
void CaptureScreen(TMainForm& form, int waitMs = 1000);

} // namespace lumivra
