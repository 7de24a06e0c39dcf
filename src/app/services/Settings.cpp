/*
 * Loads and saves the editor's settings and its recent-file slots in an INI file through
 * QSettings. Each public function opens the file it is given, so no state is kept between calls.
 * Small helpers turn text into numbers, flags and colours and fall back to a default. The
 * recent-file functions share numbered keys in the Recent group, where the text "null" marks a
 * free slot.
 */
#include "app/services/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace lumivra {

namespace {

// Also passed as the default when a slot is read, so a missing key counts as free just like one
// that holds this text.
const QString kNull = QStringLiteral("null");

// Integers as the file holds them: decimal text; anything else gives the default.
qint64 ReadInt(QSettings& ini, const QString& key, qint64 def) {
    const QVariant v = ini.value(key);
    if (!v.isValid()) return def;
    bool ok = false;
    // The whole trimmed text must be a number: " 42 " gives 42, while "12px" or an empty value
    // gives the default.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : def;
}
TColor ReadColour(QSettings& ini, const QString& key, TColor def) {
    // Goes through 32 unsigned bits, so a stored -1 is taken as 4294967295.
    return TColor(std::uint32_t(ReadInt(ini, key, def)));
}
// Any number but 0 is true. The word "true" is not a number and gives the default.
bool ReadBool(QSettings& ini, const QString& key, bool def) { return ReadInt(ini, key, def ? 1 : 0) != 0; }
QString ReadString(QSettings& ini, const QString& key, const QString& def) {
    const QVariant v = ini.value(key);
    // The default is for a missing key only; a key stored with an empty value gives an empty
    // string.
    return v.isValid() ? v.toString() : def;
}
// Stored as decimal text, the form ReadInt parses.
void WriteInt(QSettings& ini, const QString& key, qint64 v) { ini.setValue(key, QString::number(v)); }
void WriteBool(QSettings& ini, const QString& key, bool v) { ini.setValue(key, v ? QStringLiteral("1") : QStringLiteral("0")); }

QString RecentKey(int i) { return QStringLiteral("Recent/") + QString::number(i); }

} // namespace

// A missing file is no error: every key then takes the default given beside it.
TSettings ReadSettings(const QString& file, const QString& programFolder) {
    QSettings ini(file, QSettings::IniFormat);
    TSettings s;
    s.OpenPath = programFolder;
    s.Left = int(ReadInt(ini, QStringLiteral("Main/Left"), 0));
    s.Top = int(ReadInt(ini, QStringLiteral("Main/Top"), 0));
    s.Width = int(ReadInt(ini, QStringLiteral("Main/Width"), 0));
    s.Height = int(ReadInt(ini, QStringLiteral("Main/Height"), 0));
    s.Ws = ReadString(ini, QStringLiteral("Main/Ws"), QStringLiteral("Max"));
    s.LSize = int(ReadInt(ini, QStringLiteral("Main/LSize"), 25));
    // Only the lower bound is enforced; a row size above the minimum is kept as read.
    if (s.LSize < kMinLayerRowSize) s.LSize = kMinLayerRowSize;
    s.Forecolor = ReadColour(ini, QStringLiteral("Main/Forecolor"), 65280);
    s.Backcolor = ReadColour(ini, QStringLiteral("Main/Backcolor"), 255);
    s.iWidth = int(ReadInt(ini, QStringLiteral("Main/iWidth"), 10));
    s.iHeight = int(ReadInt(ini, QStringLiteral("Main/iHeight"), 10));
    s.iAlpha = int(ReadInt(ini, QStringLiteral("Main/iAlpha"), 255));
    s.OpenPath = ReadString(ini, QStringLiteral("Main/OpenPath"), programFolder);

    s.OptBackcolor = ReadColour(ini, QStringLiteral("Options/Backcolor"), 16711935);
    s.WinColor = ReadColour(ini, QStringLiteral("Options/WinColor"), 8421504);
    s.SelColor1 = ReadColour(ini, QStringLiteral("Options/SelColor1"), 16777215);
    s.SelColor2 = ReadColour(ini, QStringLiteral("Options/SelColor2"), 0);
    s.DrawFrame = ReadBool(ini, QStringLiteral("Options/DrawFrame"), true);
    s.PhotoStyle = ReadBool(ini, QStringLiteral("Options/PhotoStyle"), true);
    s.ShowChangesNotSaved = ReadBool(ini, QStringLiteral("Options/ShowChangesNotSaved"), true);
    s.ShowAlphaNotSupported = ReadBool(ini, QStringLiteral("Options/ShowAlphaNotSupported"), true);
    s.ShowFileExists = ReadBool(ini, QStringLiteral("Options/ShowFileExists"), true);
    s.ShowWelcomeForm = ReadBool(ini, QStringLiteral("Options/ShowWelcomeForm"), true);
    s.AnimationSpeed = int(ReadInt(ini, QStringLiteral("Options/AnimationSpeed"), 128));
    s.PreviewsQuality = ReadBool(ini, QStringLiteral("Options/PreviewsQuality"), true);
    s.ZoomThreshold = int(ReadInt(ini, QStringLiteral("Options/ZoomThreshold"), 800));
    s.GridType = ReadString(ini, QStringLiteral("Options/GridType"), QStringLiteral("Grid"));
    return s;
}

void WriteSettings(const QString& file, const TSettings& s) {
    // QSettings keeps the keys that are not written here, so a Recent group in the same file
    // survives a save.
    QSettings ini(file, QSettings::IniFormat);
    WriteInt(ini, QStringLiteral("Main/Left"), s.Left);
    WriteInt(ini, QStringLiteral("Main/Top"), s.Top);
    WriteInt(ini, QStringLiteral("Main/Width"), s.Width);
    WriteInt(ini, QStringLiteral("Main/Height"), s.Height);
    WriteInt(ini, QStringLiteral("Main/LSize"), s.LSize);
    WriteInt(ini, QStringLiteral("Main/Forecolor"), s.Forecolor);
    WriteInt(ini, QStringLiteral("Main/Backcolor"), s.Backcolor);
    WriteInt(ini, QStringLiteral("Main/iWidth"), s.iWidth);
    WriteInt(ini, QStringLiteral("Main/iHeight"), s.iHeight);
    WriteInt(ini, QStringLiteral("Main/iAlpha"), s.iAlpha);
    ini.setValue(QStringLiteral("Main/OpenPath"), s.OpenPath);

    WriteInt(ini, QStringLiteral("Options/Backcolor"), s.OptBackcolor);
    WriteInt(ini, QStringLiteral("Options/WinColor"), s.WinColor);
    WriteInt(ini, QStringLiteral("Options/SelColor1"), s.SelColor1);
    WriteInt(ini, QStringLiteral("Options/SelColor2"), s.SelColor2);
    WriteBool(ini, QStringLiteral("Options/DrawFrame"), s.DrawFrame);
    WriteBool(ini, QStringLiteral("Options/ShowChangesNotSaved"), s.ShowChangesNotSaved);
    WriteBool(ini, QStringLiteral("Options/ShowAlphaNotSupported"), s.ShowAlphaNotSupported);
    WriteBool(ini, QStringLiteral("Options/ShowFileExists"), s.ShowFileExists);
    WriteBool(ini, QStringLiteral("Options/ShowWelcomeForm"), s.ShowWelcomeForm);
    WriteInt(ini, QStringLiteral("Options/AnimationSpeed"), s.AnimationSpeed);
    WriteBool(ini, QStringLiteral("Options/PreviewsQuality"), s.PreviewsQuality);
    ini.setValue(QStringLiteral("Options/GridType"), s.GridType);
    WriteInt(ini, QStringLiteral("Options/ZoomThreshold"), s.ZoomThreshold);
    WriteBool(ini, QStringLiteral("Options/PhotoStyle"), s.PhotoStyle);

    // Only the exact text "Max" is kept; any other value, "max" included, is saved as "Normal".
    ini.setValue(QStringLiteral("Main/Ws"), s.Ws == QStringLiteral("Max") ? QStringLiteral("Max") : QStringLiteral("Normal"));
    // Writes to disk now, so a reader that opens the file next finds the new values.
    ini.sync();
}

// Prepending reverses the slots: a, b and c in slots 0, 1 and 2 come back as c, b, a. Free slots,
// empty paths and files that no longer exist are left out, but their keys stay in the file.
QStringList ReadRecentStrip(const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    QStringList strip;
    if (!ini.childGroups().contains(QStringLiteral("Recent"))) return strip;
    for (int i = 0; i < kRecentKeys; ++i) {
        const QString path = ini.value(RecentKey(i), kNull).toString();
        if (path != kNull && !path.isEmpty() && QFileInfo(path).isFile()) strip.prepend(path);
    }
    return strip;
}

// Entry i goes to slot i, so the first entry is the last one ReadRecentStrip returns. Slots past
// the end of the strip keep what they hold, and only missing keys are filled with "null": a strip
// of two leaves a path in slot 2 alone. Entries from kRecentKeys on are not stored.
void WriteRecentStrip(const QString& file, const QStringList& strip) {
    QSettings ini(file, QSettings::IniFormat);
    for (int i = 0; i < kRecentKeys; ++i) {
        if (i < strip.size())
            ini.setValue(RecentKey(i), strip[i]);
        else if (!ini.contains(RecentKey(i)))
            ini.setValue(RecentKey(i), kNull);
    }
    ini.sync();
}

void AddToRecentList(const QString& file, const QString& path) {
    // A path that is not an existing file is ignored.
    if (!QFileInfo(path).isFile()) return;
    QSettings ini(file, QSettings::IniFormat);
    // All slots are searched before one is filled, so a listed path is not added twice and keeps
    // its place. The comparison is exact, so two spellings of one file count as two paths.
    for (int i = 0; i < kRecentKeys; ++i)
        if (ini.value(RecentKey(i), kNull).toString() == path) return;
    for (int i = 0; i < kRecentKeys; ++i) {
        // The first free slot takes the path; when none is free, the loop ends and the file stays
        // as it was.
        if (ini.value(RecentKey(i), kNull).toString() == kNull) {
            ini.setValue(RecentKey(i), path);
            ini.sync();
            return;
        }
    }
}

} // namespace lumivra
