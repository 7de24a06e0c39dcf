/*
 * Makes a picture file the desktop background by running the desktop's own command-line tool.
 * SetActiveAsWallpaper sees to it that the picture is in a local file, saving it if needed, and
 * hands the path to SetDesktopWallpaper, which chooses one branch by the desktop's name. The tools
 * run through a TCommandRunner that returns the exit code, or -1 when the program did not start.
 * Must turns both kinds of failure into exceptions; settings made before a failure stay as they
 * are.
 */
#include "app/output/Wallpaper.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "app/main/MainDocuments.h"
#include "app/main/MainForm.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"

namespace lumivra {

namespace {

[[noreturn]] void Fail(const QString& text) { throw ELumivraError(text.toStdString()); }

// Runs one tool and fails with its name when it cannot.
void Must(const TCommandRunner& run, const QString& program, const QStringList& args) {
    const int code = run(program, args, nullptr);
    // -1 is tested first because it means that no process ran, so there is no exit code to report.
    if (code == -1) Fail(QStringLiteral("The desktop wallpaper could not be set: %1 was not found.").arg(program));
    if (code != 0)
        Fail(QStringLiteral("The desktop wallpaper could not be set: \"%1 %2\" failed (exit code %3).")
                 .arg(program, args.join(QLatin1Char(' ')))
                 .arg(code));
}

void SetGSettings(const TCommandRunner& run, const QString& schema, const QString& key, const QString& value) {
    // gsettings parses the value as GVariant text, hence the quoting.
    Must(run, QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, GVariantString(value)});
}

// Xfce keeps a picture property per monitor and workspace, so the existing ones are listed first
// and each gets the file and a style.
void SetXfce(const TCommandRunner& run, const QString& file) {
    const QString channel = QStringLiteral("xfce4-desktop");
    QString list;
    // Only a missing tool stops here. If the listing fails otherwise and names no property, the
    // default path below is tried.
    const int code = run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-l")}, &list);
    if (code == -1) Fail(QStringLiteral("The desktop wallpaper could not be set: xfconf-query was not found."));
    QStringList images;
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.trimmed().endsWith(QStringLiteral("/last-image"))) images << line.trimmed();
    if (images.isEmpty()) images << QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");
    for (const QString& prop : images) {
        // With -n and a type, xfconf-query creates the property when it does not exist yet, which
        // the default path may need.
        Must(run, QStringLiteral("xfconf-query"),
             {QStringLiteral("-c"), channel, QStringLiteral("-p"), prop, QStringLiteral("-n"), QStringLiteral("-t"),
              QStringLiteral("string"), QStringLiteral("-s"), file});
        // 5 = zoomed: fills the screen, not tiled.
        QString style = prop;
        // The style sits beside the picture: ".../workspace0/last-image" becomes
        // ".../workspace0/image-style".
        style.replace(QStringLiteral("/last-image"), QStringLiteral("/image-style"));
        Must(run, QStringLiteral("xfconf-query"),
             {QStringLiteral("-c"), channel, QStringLiteral("-p"), style, QStringLiteral("-n"), QStringLiteral("-t"),
              QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("5")});
    }
}

} // namespace

// The runner blocks until the tool ends or a time limit passes. Output is filled only when the
// tool finished, whatever its exit code.
TCommandRunner DefaultCommandRunner() {
    return [](const QString& program, const QStringList& args, QString* output) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        // Keeps error text out of the output, which SetXfce reads line by line as property names.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start();
        if (!p.waitForStarted(5000)) return -1;
        if (!p.waitForFinished(20000)) {
            // A tool still running after 20 seconds is killed, and the short second wait lets it
            // end before the QProcess is destroyed. 124 then counts as a failure in Must.
            p.kill();
            p.waitForFinished(1000);
            return 124;
        }
        if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput());
        // The exit code means nothing after a crash, so 128 is returned in its place.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128;
    };
}

QString GVariantString(const QString& text) {
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        // it's becomes 'it\'s'. The backslash needs escaping too, or it would change the meaning
        // of the character after it.
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('\'');
}

void SetDesktopWallpaper(const QString& file, const QString& desktopNames, const TCommandRunner& run) {
    // The variable holds a colon-separated list: "ubuntu:GNOME" becomes "ubuntu" and "gnome".
    // Names are compared whole and without regard to case.
    const QStringList names = desktopNames.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    auto is = [&names](std::initializer_list<const char*> any) {
        for (const char* n : any)
            if (names.contains(QString::fromUtf8(n))) return true;
        return false;
    };
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    // Cinnamon and MATE name themselves besides "GNOME" at times: check them first.
    if (is({"x-cinnamon", "cinnamon"})) {
        SetGSettings(run, QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"), uri);
        SetGSettings(run, QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-options"),
                     QStringLiteral("zoom"));
    } else if (is({"mate"})) {
        SetGSettings(run, QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), file);
        SetGSettings(run, QStringLiteral("org.mate.background"), QStringLiteral("picture-options"), QStringLiteral("zoom"));
    } else if (is({"gnome", "gnome-classic", "gnome-flashback", "unity", "budgie", "budgie-desktop", "pantheon", "ubuntu",
                   "pop", "cosmic", "deepin"})) {
        const QString schema = QStringLiteral("org.gnome.desktop.background");
        SetGSettings(run, schema, QStringLiteral("picture-uri"), uri);
        // The dark style's picture (newer GNOME); older versions do not have the key.
        run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), GVariantString(uri)},
            nullptr);
        SetGSettings(run, schema, QStringLiteral("picture-options"), QStringLiteral("zoom"));
    } else if (is({"kde"})) {
        Must(run, QStringLiteral("plasma-apply-wallpaperimage"), {file});
    } else if (is({"xfce"})) {
        SetXfce(run, file);
    } else if (is({"lxqt"})) {
        Must(run, QStringLiteral("pcmanfm-qt"), {QStringLiteral("--set-wallpaper=") + file, QStringLiteral("--wallpaper-mode=zoom")});
    } else if (is({"lxde"})) {
        Must(run, QStringLiteral("pcmanfm"), {QStringLiteral("--set-wallpaper=") + file, QStringLiteral("--wallpaper-mode=fit")});
    } else {
        Fail(QStringLiteral("The desktop wallpaper could not be set: no known desktop was found (XDG_CURRENT_DESKTOP is "
                            "\"%1\"). Known are GNOME, Unity, Budgie and Pantheon (gsettings), Cinnamon and MATE "
                            "(gsettings), KDE Plasma (plasma-apply-wallpaperimage), XFCE (xfconf-query), LXQt "
                            "(pcmanfm-qt) and LXDE (pcmanfm).")
                 .arg(desktopNames));
    }
}

void SetActiveAsWallpaper(TMainForm& form, const TCommandRunner& run, const QString& desktopNames) {
    TPicSheet* doc = form.ActiveDocument();
    if (!doc) return;
    std::string file = doc->FileName;
    const QString name = QString::fromStdString(file);
    // The file on disk serves only if it holds what the document shows. Unsaved changes, a web
    // address or a missing file lead to the save dialog first.
    if (doc->Modified || IsWebAddress(name) || !QFileInfo(name).isFile()) {
        std::string chosen;
        // A save that does not succeed leaves the desktop untouched. The path comes from the
        // dialog's answer, not from the document.
        if (!form.Documents().SaveAs(*doc, &chosen)) return;
        file = chosen;
    }
    // Only a null string falls back to the environment, so a caller can name the desktop itself.
    const QString desktop = desktopNames.isNull() ? qEnvironmentVariable("XDG_CURRENT_DESKTOP") : desktopNames;
    // The desktop reads the path later from its own working folder, so a relative one would not be
    // found.
    SetDesktopWallpaper(QFileInfo(QString::fromStdString(file)).absoluteFilePath(), desktop, run);
}

} // namespace lumivra
