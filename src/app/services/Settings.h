#pragma once
// The settings file: sections "Main", "Options" and "Recent". Integers and colours (0x00BBGGRR)
// are written in decimal, booleans as 1 or 0; a missing or unreadable key reads as its default.
#include <QString>
#include <QStringList>

#include "core/pixels/Colour.h"

namespace lumivra {

constexpr int kRecentKeys = 21;  // "Recent" keys "0".."20"
constexpr int kMinLayerRowSize = 25;

struct TSettings {
    // "Main"
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QString Ws = QStringLiteral("Max");
    int LSize = 25;
    TColor Forecolor = 65280;
    TColor Backcolor = 255;
    int iWidth = 10, iHeight = 10;
    int iAlpha = 255;
    QString OpenPath;  // default: the program folder
    // "Options"
    TColor OptBackcolor = 16711935;
    TColor WinColor = 8421504;
    TColor SelColor1 = 16777215;
    TColor SelColor2 = 0;
    bool DrawFrame = true;
    bool PhotoStyle = true;
    bool ShowChangesNotSaved = true;
    bool ShowAlphaNotSupported = true;
    bool ShowFileExists = true;
    bool ShowWelcomeForm = true;
    int AnimationSpeed = 128;
    bool PreviewsQuality = true;
    int ZoomThreshold = 800;
    QString GridType = QStringLiteral("Grid");
};

// Reads "Main" and "Options" from the file; keys that are missing or do not read as a number
// keep the defaults. "LSize" below 25 is raised to 25.
TSettings ReadSettings(const QString& file, const QString& programFolder);
// Writes every key of "Main" and "Options".
void WriteSettings(const QString& file, const TSettings& s);

// "Recent": the strip as start-up builds it: keys "0".."20" in ascending order, each path that
// is not "null" and names an existing file inserted at the front (highest key first).
QStringList ReadRecentStrip(const QString& file);
// Writes the strip's paths to keys "0", "1", ...; keys beyond keep what they held (a key that
// does not exist yet is written as "null").
void WriteRecentStrip(const QString& file, const QStringList& strip);
// Stores an existing file's path in the first free ("null" or missing) key unless some key
// already holds exactly this path; with all 21 keys taken nothing is written.
void AddToRecentList(const QString& file, const QString& path);

} // namespace lumivra
