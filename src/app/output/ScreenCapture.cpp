/*
 * Hides the program's windows, takes the primary screen into a new document and brings the windows
 * back. CaptureScreen waits in a local event loop and then calls the grabber set by
 * SetScreenGrabber, or GrabPrimaryScreen when none is set. That function grabs through Qt, except
 * on Wayland, where PortalScreenshot sends a D-Bus request and waits for the signal that answers
 * it. The grabber is one value shared by the whole process.
 */
#include "app/output/ScreenCapture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/document/Clipboard.h"
#include "app/main/MainForm.h"
#include "app/output/MadePictures.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"

namespace lumivra {

namespace {

// Returned by reference so that SetScreenGrabber can swap the stored function; it is empty until
// one is set.
TScreenGrabber& Grabber() {
    static TScreenGrabber grabber;
    return grabber;
}

// The answer of the portal's request object.
class TPortalResponse : public QObject {
    Q_OBJECT
public:
    // The portal reports success as 0, so the starting value cannot pass for an answer that
    // succeeded.
    uint Code = 2;
    QString Uri;
    bool Done = false;
public slots:
    void Response(uint code, const QVariantMap& results) {
        Code = code;
        Uri = results.value(QStringLiteral("uri")).toString();
        // Set before the signal, so that the waiting code can tell an answer from a timeout.
        Done = true;
        emit Finished();
    }
signals:
    void Finished();
};

QImage PortalScreenshot() {
    const char* notAvailable =
        "The screen cannot be captured: this is a Wayland session, where programs may only capture the screen "
        "through the desktop portal (xdg-desktop-portal), and the portal is not available.";
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) throw ELumivraError(notAvailable);
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.Screenshot"), bus);
    if (!portal.isValid()) throw ELumivraError(notAvailable);

    // The request object's path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("lumivra%1").arg(QRandomGenerator::global()->generate());
    // The portal derives the request path from the caller's bus name, without the colon and with
    // dots as underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    TPortalResponse answer;
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), &answer, SLOT(Response(uint, QVariantMap)));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), false);
    const QDBusReply<QDBusObjectPath> reply = portal.call(QStringLiteral("Screenshot"), QString(), options);
    if (!reply.isValid())
        throw ELumivraError("The desktop portal refused the screen capture: " + reply.error().message().toStdString());
    // An answer that is already in would have emitted Finished before the loop was connected, and
    // waiting for it would last until the timeout.
    if (!answer.Done) {
        QEventLoop loop;
        QObject::connect(&answer, &TPortalResponse::Finished, &loop, &QEventLoop::quit);
        // Without this limit of two minutes a silent portal would hold the command for good. The
        // loop is the timer's context, so an early answer leaves no timer call behind.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // the user may be asked first
        loop.exec();
    }
    if (!answer.Done) throw ELumivraError("The desktop portal did not answer the screen capture request.");
    if (answer.Code != 0) throw ELumivraError("The screen capture was cancelled or refused by the desktop.");
    // The portal names a file by URL, while QImage wants a local path; a URL that is not local
    // ends in the error below.
    const QImage image(QUrl(answer.Uri).toLocalFile());
    if (image.isNull()) throw ELumivraError("The desktop portal's screen capture could not be read: " + answer.Uri.toStdString());
    return image;
}

} // namespace

QImage GrabPrimaryScreen() {
    // The prefix test also covers platform names such as "wayland-egl".
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return PortalScreenshot();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) throw ELumivraError("The screen cannot be captured: there is no screen.");
    // Window 0 stands for the whole screen.
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull()) throw ELumivraError("The screen cannot be captured on this display.");
    return shot.toImage();
}

TScreenGrabber SetScreenGrabber(TScreenGrabber grabber) { return std::exchange(Grabber(), std::move(grabber)); }

void CaptureScreen(TMainForm& form, int waitMs) {
    // Hide every window of the program that is shown, and bring exactly those back, even
    // when the capture fails.
    QList<QPointer<QWidget>> hidden;
    // The list is complete before the first window is hidden, so it records what was visible when
    // the command began. QPointer turns null if a window is destroyed during the wait.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) hidden << QPointer<QWidget>(w);
    for (const auto& w : hidden) w->hide();
    // The destructor runs on a normal return and on a thrown error alike, after the new document
    // has been added or the capture has failed.
    struct TRestore {
        QList<QPointer<QWidget>>& Windows;
        ~TRestore() {
            for (const auto& w : Windows)
                if (w) w->show();
        }
    } restore{hidden};

    // Hiding takes effect on the screen only after the window system has handled it. A running
    // event loop lets that happen, where a plain sleep would block Qt's own events.
    QEventLoop wait;
    QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
    wait.exec();

    const QImage shot = Grabber() ? Grabber()() : GrabPrimaryScreen();
    // A replaced grabber may return a null image without throwing.
    if (shot.isNull()) throw ELumivraError("The screen cannot be captured on this display.");
    // 24-bit colour with the alpha channel on (opaque).
    TLayerBitmap picture = ImageToLayer(shot.convertToFormat(QImage::Format_RGB32));
    // Zoom keeps its default of 100, unlike a scan's.
    TMadePicture how;
    how.FileName = "Screenshot";
    how.HistoryName = "Screenshot";
    how.LayerName = "Background";
    AddMadePicture(form.Documents(), std::move(picture), how);
}

} // namespace lumivra

#include "ScreenCapture.moc"
