#pragma once
// Text and shapes need a QGuiApplication (fonts, SVG text). A program without a window (the
// command line) starts one on the offscreen platform; where one exists it is used.
namespace lumivra {

// Makes sure a QGuiApplication exists; a started one lives until the process ends.
void EnsureGuiApplication();

} // namespace lumivra
