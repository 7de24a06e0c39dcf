#include "app/tools/ToolIcons.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in this static library: make sure they are linked and registered.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace lumivra {

namespace {

QString IconPath(const QString& caption) {
    // Letters and digits kept, every other run of characters one dash ("Brightness/Contrast"
    // -> brightness-contrast, "Get New Version!" -> get-new-version).
    QString name;
    for (const QChar c : caption.toLower()) {
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.isEmpty() && !name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    while (name.endsWith(QLatin1Char('-'))) name.chop(1);
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap Render(QSvgRenderer& svg, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    return pm;
}

// The drawings' outlines use one ink colour; it becomes the palette's text colour, so the
// pictures read on a dark palette as well as on a light one.
QIcon Load(const QString& path, QIcon icon = {}, QIcon::Mode mode = QIcon::Normal) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return icon;
    QByteArray data = file.readAll();
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    data.replace("#3b4954", ink.name(QColor::HexRgb).toLatin1());
    QSvgRenderer svg(data);
    if (!svg.isValid()) return icon;
    for (int size : {16, 20, 24, 32, 48}) icon.addPixmap(Render(svg, size), mode);
    return icon;
}

} // namespace

bool HasToolIcon(const QString& caption) { return !ToolIcon(caption).isNull(); }

QIcon ToolIcon(const QString& caption) {
    InitIconResources();
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(caption);
    if (it != cache.constEnd()) return *it;
    const QString path = IconPath(caption);
    QIcon icon = Load(path);
    // A brighter drawing while the mouse is over the button, where there is one.
    const QString hover = QString(path).replace(QStringLiteral(".svg"), QStringLiteral("-hover.svg"));
    if (!icon.isNull() && QFile::exists(hover)) icon = Load(hover, icon, QIcon::Active);
    cache.insert(caption, icon);
    return icon;
}

} // namespace lumivra
