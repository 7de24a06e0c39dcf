/*
 * Registers the program with a freedesktop desktop for the current user: icon, desktop entry, MIME
 * package and default applications. All paths come from QStandardPaths, and a file is rewritten
 * only when its bytes would change, which also decides whether the desktop's database tools run.
 * ApplyFileAssociations drives the whole: it installs the entry, runs the association pass, then
 * writes the entry again with the types held afterwards. A file that cannot be written raises
 * ELumivraError, while a missing desktop tool is passed over.
 */
#include "app/windows/DesktopIntegration.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/services/Paths.h"
#include "core/Errors.h"

namespace lumivra {

namespace {

std::string ToStd(const QString& s) { return s.toStdString(); }

QString IconFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/icons/hicolor/256x256/apps/lumivra.png");
}

QString MimePackageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/mime");
}

// Writes the bytes unless the file already holds exactly them; true when written.
bool WriteIfDifferent(const QString& path, const QByteArray& bytes) {
    // A file that is missing or cannot be read counts as different and goes on to the write.
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return false;
    old.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed or
    // short write leaves the old file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw ELumivraError(ToStd(QStringLiteral("The file could not be written: ") + path));
    return true;
}

QByteArray MimePackage() {
    // Every extension of the list with the type the program registers for it, so that each
    // of them (.pdd too) names a type the default applies to.
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // Goes by MIME type first and searches all file types for it, so extensions of different file
    // types that share a MIME type end up as globs of one element.
    for (const std::string& type : FileTypeMimeTypes()) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(QString::fromStdString(type));
        for (const TFileType& t : FileTypes())
            for (const TFileTypeExtension& e : t.Extensions)
                if (e.MimeType == type)
                    xml += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(QString::fromStdString(e.Ext));
        xml += QStringLiteral("  </mime-type>\n");
    }
    xml += QStringLiteral("</mime-info>\n");
    return xml.toUtf8();
}

// Runs a desktop tool when it is installed; a missing or failing tool changes nothing else.
void RunTool(const QString& name, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty()) return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, args);
    // Blocks the caller for at most 5 seconds to start and 20 to finish, then kills the tool. The
    // exit code is not looked at.
    if (p.waitForStarted(5000) && !p.waitForFinished(20000)) p.kill();
}

} // namespace

QString UserApplicationsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

QString UserMimeAppsList() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

// The user's own folder is put first, and the loop leaves it out so that it is not listed twice.
TAssociationFiles DesktopAssociationFiles() {
    TAssociationFiles f;
    f.MimeApps = ToStd(UserMimeAppsList());
    f.Records = ToStd(AssociationFilePath());
    f.DesktopId = kDesktopId;
    f.ApplicationDirs.push_back(ToStd(UserApplicationsFolder()));
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        if (dir != UserApplicationsFolder()) f.ApplicationDirs.push_back(ToStd(dir));
    return f;
}

// Turns a program path into one argument of an Exec line. Quoting comes first, then the percent
// signs, then the escaping of the entry's string values; the order matters because the last step
// must also double the backslashes that quoting added.
QString DesktopExecArgument(const QString& arg) {
    if (arg.contains(QLatin1Char('\n')) || arg.contains(QLatin1Char('\r')))
        throw ELumivraError(ToStd(QStringLiteral("A line break cannot be part of a program path: ") + arg));
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    // An empty argument has to be quoted, or it would vanish from the command line.
    bool quote = arg.isEmpty();
    for (QChar c : arg) quote = quote || reserved.contains(c);
    QString out;
    for (QChar c : arg) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        out += c;
    }
    if (quote) out = QLatin1Char('"') + out + QLatin1Char('"');
    // Field codes start with '%'; the string escapes double every backslash.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Example: /opt/my $app/100% is quoted as "/opt/my \$app/100%", the percent sign becomes %%,
    // and this step gives "/opt/my \\$app/100%%". A backslash in the path itself ends up as four.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

QString DesktopEntryText(const QString& program, const QString& iconFile, const QStringList& mimeTypes) {
    QString icon = iconFile;
    icon.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // The three values go into a single arg() call, which replaces the markers in one pass; with
    // chained calls, a path containing %2 would be taken for a marker. %f is no marker for arg()
    // and stays for the desktop to fill in with the file. Without MIME types the MimeType line is
    // left out; with image/png and image/jpeg it reads MimeType=image/png;image/jpeg;
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Lumivra\n"
               "GenericName=Image Editor\n"
               "Comment=Edit raster pictures with layers, effects and filters\n"
               "Exec=%1 %f\n"
               "Icon=%2\n"
               "Terminal=false\n"
               "Categories=Graphics;RasterGraphics;2DGraphics;Photography;\n"
               "%3")
        .arg(DesktopExecArgument(program), icon,
             mimeTypes.isEmpty() ? QString()
                                 : QStringLiteral("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QStringLiteral(";\n"));
}

QImage ProgramIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a 256 by 256 grid whatever the size asked for; at size 64
    // everything is scaled by 0.25.
    p.scale(size / 256.0, size / 256.0);
    // The splash's colours on a rounded tile: a sun over two hills.
    QLinearGradient g(0, 0, 256, 256);
    g.setColorAt(0, QColor(0x1a, 0x23, 0x7e));
    g.setColorAt(0.55, QColor(0x6a, 0x1b, 0x9a));
    g.setColorAt(1, QColor(0xef, 0x6c, 0x00));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    p.fillPath(tile, g);
    // The hills run into the square corners of the tile's box; the clip cuts them along the
    // rounded ones.
    p.setClipPath(tile);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc1, 0x07));
    p.drawEllipse(QPointF(168, 88), 40, 40);
    QPainterPath back;
    back.moveTo(8, 200);
    back.lineTo(100, 112);
    back.lineTo(170, 178);
    back.lineTo(248, 120);
    back.lineTo(248, 248);
    back.lineTo(8, 248);
    p.fillPath(back, QColor(255, 255, 255, 150));
    QPainterPath front;
    front.moveTo(8, 236);
    front.lineTo(72, 168);
    front.lineTo(150, 248);
    front.lineTo(8, 248);
    p.fillPath(front, QColor(255, 255, 255, 235));
    return img;
}

// The flags go by position in FileTypes(). A shorter list leaves the remaining types out, and
// extra flags are ignored. A MIME type shared by several extensions is listed once.
bool InstallDesktopEntry(const std::vector<bool>& types) {
    QStringList mimeTypes;
    for (std::size_t i = 0; i < FileTypes().size() && i < types.size(); ++i)
        if (types[i])
            for (const TFileTypeExtension& e : FileTypes()[i].Extensions)
                if (!mimeTypes.contains(QString::fromStdString(e.MimeType))) mimeTypes << QString::fromStdString(e.MimeType);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ProgramIcon(256).save(&buffer, "PNG");
    }
    bool changed = WriteIfDifferent(IconFile(), png);
    // The write stands to the left of || so that it takes place even when the icon has already
    // changed.
    changed = WriteIfDifferent(UserApplicationsFolder() + QLatin1Char('/') + QString::fromUtf8(kDesktopId),
                               DesktopEntryText(QCoreApplication::applicationFilePath(), IconFile(), mimeTypes)
                                   .toUtf8()) || changed;
    // The MIME database is rebuilt only when the package file was written, so repeated calls with
    // nothing new start no process.
    if (WriteIfDifferent(MimePackageFolder() + QStringLiteral("/packages/lumivra.xml"), MimePackage())) {
        RunTool(QStringLiteral("update-mime-database"), {MimePackageFolder()});
        changed = true;
    }
    return changed;
}

std::vector<bool> CurrentFileAssociations() { return HeldFileTypes(DesktopAssociationFiles()); }

std::vector<TAssociationChange> ApplyFileAssociations(const std::vector<bool>& checked) {
    const QString entry = UserApplicationsFolder() + QLatin1Char('/') + QString::fromUtf8(kDesktopId);
    // With no box ticked, the entry is not installed ahead of the pass, so clearing associations
    // does not create one.
    const bool taking = std::find(checked.begin(), checked.end(), true) != checked.end();
    // The entry a new default names exists before the default does.
    bool changed = taking && InstallDesktopEntry(checked);
    auto changes = RunAssociationPass(checked, DesktopAssociationFiles());
    // Written again from what is held after the pass, because the first version listed the ticked
    // types. With nothing ticked, this happens only if an entry is already there, so that its
    // MimeType line follows the types given up.
    if (taking || QFileInfo::exists(entry)) changed = InstallDesktopEntry(CurrentFileAssociations()) || changed;
    // Comes after both writes, so the database is built once from the final entry, and not at all
    // if nothing changed.
    if (!changes.empty() || changed) RunTool(QStringLiteral("update-desktop-database"), {UserApplicationsFolder()});
    return changes;
}

} // namespace lumivra
