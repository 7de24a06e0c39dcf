/*
 * Works out the editor's folder and file paths, creating the settings and scratch folders as they
 * are asked for. The three file paths build on ConfigDir and DataFolder builds on ProgramFolder;
 * nothing is cached, so a call looks at the environment or disk again.
 */
#include "app/services/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumivra {

namespace {
QString WithSlash(QString s) {
    if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
    return s;
}
} // namespace

QString ConfigDir() {
    QString dir = qEnvironmentVariable("LUMIVRA_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/lumivra");
    // Trailing slashes go, "/a/b//" becoming "/a/b", because the file paths above it add their own
    // "/".
    QDir().mkpath(dir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

QString SettingsFilePath() { return ConfigDir() + QStringLiteral("/lumivra.ini"); }
QString BarsFilePath() { return ConfigDir() + QStringLiteral("/lumivra.bars"); }
QString AssociationFilePath() { return ConfigDir() + QStringLiteral("/lumivra.db"); }

QString ProgramFolder() { return WithSlash(QCoreApplication::applicationDirPath()); }

QString DataFolder() {
    const QString here = ProgramFolder();
    if (QFileInfo::exists(here + QStringLiteral("presets")) || QFileInfo::exists(here + QStringLiteral("help")))
        return here;
    // From "/opt/x/bin/" this gives "/opt/x/share/lumivra"; cleanPath drops a trailing slash,
    // hence WithSlash.
    const QString shared = QDir::cleanPath(here + QStringLiteral("../share/lumivra"));
    if (QFileInfo::exists(shared)) return WithSlash(shared);
    // With no data found, the program folder is the fallback.
    return here;
}

QString TempFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/lumivra/Temp/");
    QDir().mkpath(dir);
    return dir;
}

} // namespace lumivra
