/*
 * Splits the current layer into four channel maps, lets the user mix, export or replace them, and
 * merges them back into the layer on OK. Execute fills FChannels, and the handlers then work on
 * that copy alone, so the layer keeps its pixels until OkClick merges. ShowChannel has to follow
 * each change of a channel, because the views hold reduced copies of their own. The caller records
 * a history step before Execute, which takes it back with Undo unless the result is Accepted. FDoc
 * is set only while the dialog runs.
 */
#include "app/effects/CalcForm.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/document/Clipboard.h"
#include "app/effects/FilterForm.h"
#include "app/effects/PreviewView.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/io/PictureIO.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Resample.h"

namespace lumivra {

namespace {

const char* const kChannelNames[4] = {"Red", "Green", "Blue", "Alpha"};

// A channel name that acts when clicked, drawn as a link.
QPushButton* ChannelLabel(QWidget* parent, int k, const QString& role, const QRect& r) {
    auto* b = new QPushButton(QString::fromUtf8(kChannelNames[k]), parent);
    b->setObjectName(role + QString::fromUtf8(kChannelNames[k]));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(role + QLatin1Char(' ') + QString::fromUtf8(kChannelNames[k]).toLower() + QStringLiteral(" channel"));
    b->setStyleSheet(QStringLiteral("QPushButton { text-decoration: underline; text-align: left; border: none; }"));
    b->setGeometry(r);
    return b;
}

} // namespace

TCalcForm::TCalcForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CalcForm"));
    setWindowTitle(QStringLiteral("Calculations"));
    setModal(true);
    setFixedSize(546, 377);

    auto* exportBox = new QGroupBox(QStringLiteral("Export"), this);
    exportBox->setGeometry(8, 4, 530, 172);
    for (int k = 0; k < 4; ++k) {
        const int x = 10 + 130 * k;
        FExport[std::size_t(k)] = ChannelLabel(exportBox, k, QStringLiteral("Export"), {x, 20, kViewSize, 20});
        auto* v = new TPreviewView(exportBox);
        v->setObjectName(QStringLiteral("ImageEnView%1").arg(k + 1));
        v->setGeometry(x, 42, kViewSize, kViewSize);
        FViews[std::size_t(k)] = v;
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(FExport[std::size_t(k)], &QPushButton::clicked, this, [this, k] { ExportChannel(k); });
    }

    auto* importBox = new QGroupBox(QStringLiteral("Import"), this);
    importBox->setGeometry(8, 182, 330, 160);
    for (int j = 0; j < 4; ++j) {
        auto* head = new QLabel(QString::fromUtf8(kChannelNames[j]), importBox);
        head->setGeometry(70 + 64 * j, 18, 58, 16);
        head->setAlignment(Qt::AlignCenter);
    }
    for (int i = 0; i < 4; ++i) {
        const int y = 38 + 29 * i;
        FImport[std::size_t(i)] = ChannelLabel(importBox, i, QStringLiteral("Import"), {8, y, 58, 24});
        connect(FImport[std::size_t(i)], &QPushButton::clicked, this, [this, i] { ImportChannel(i); });
        for (int j = 0; j < 4; ++j) {
            // Ones on the diagonal and zeros elsewhere: each channel starts out mapped to itself
            // alone.
            auto* e = new QLineEdit(i == j ? QStringLiteral("1") : QStringLiteral("0"), importBox);
            e->setObjectName(QStringLiteral("e%1%2").arg(i + 1).arg(j + 1));
            e->setGeometry(70 + 64 * j, y, 58, 24);
            // Stored row by row, the order Entry() relies on and ApplyClick passes to the parser:
            // box e23 has i = 1 and j = 2, so it sits at 1 * 4 + 2 = 6.
            FEntries[std::size_t(i * 4 + j)] = e;
        }
    }
    auto* hint = new QLabel(QStringLiteral("Click to channe label to export ot imort channel"), this);
    hint->setObjectName(QStringLiteral("Label7"));
    hint->setGeometry(8, 348, 400, 20);

    FApply = new QPushButton(QStringLiteral("Apply transformation"), this);
    FApply->setObjectName(QStringLiteral("Button3"));
    FApply->setGeometry(352, 200, 186, 25);
    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("Button1"));
    FOk->setGeometry(352, 312, 90, 25);
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    FCancel->setGeometry(448, 312, 90, 25);
    connect(FApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCalcForm::ShowChannel(int k) {
    // The view shows the channel fitted into it (a small copy: the channels themselves may
    // be large).
    const TByteMap& c = FChannels.Channel[std::size_t(k)];
    const QSize fit = FitPictureSize(c.Width(), c.Height(), kViewSize, kViewSize);
    TByteMap small;
    // Only the local map is reduced; FChannels stays at the layer's full size, which the merge on
    // OK and the exports need.
    Resample(c, small, fit.width(), fit.height(), TResampleFilter::Triangle);
    FViews[std::size_t(k)]->SetImage(MaskToImage(small));
    FViews[std::size_t(k)]->SetView(0, 0, 100.0);
}

// Needs a history step recorded by the caller beforehand. Without one, the Undo after a cancelled
// dialog would take back an earlier change of the user's instead.
int TCalcForm::Execute(TPicSheet& doc) {
    FDoc = &doc;
    // A document without layers gets an empty set. Its width of 0 is what makes ExportChannel
    // return at once.
    FChannels = doc.Pic.LayerCount() ? SplitChannels(doc.Pic.CurrentLayer().Bitmap) : TChannelSet{};
    for (int k = 0; k < 4; ++k) ShowChannel(k);
    const int result = TPrompt::Exec(*this);
    if (result != QDialog::Accepted) doc.Undo();
    // Drops the document pointer, which makes OkClick do nothing outside a run, and frees the
    // full-size channel maps, since the dialog object itself lives on between uses.
    FDoc = nullptr;
    FChannels = TChannelSet{};
    return result;
}

// Mixes FChannels in place, so clicks add up: each one works on the result of the click before,
// not on the layer's original channels. The matrix boxes keep their text between clicks.
void TCalcForm::ApplyClick() {
    RunCommand([this] {
        std::vector<std::string> entries;
        for (QLineEdit* e : FEntries) entries.push_back(e->text().toStdString());
        // The whole matrix is parsed before any channel is touched, so a bad entry leaves all four
        // as they were.
        const TChannelMatrix m = ParseChannelMatrix(entries);
        ApplyChannelMatrix(FChannels, m);
        for (int k = 0; k < 4; ++k) ShowChannel(k);
    });
}

// Writes the channels into the current layer and reports the change to the document. No history
// step is recorded here, because the command did that before the dialog opened.
void TCalcForm::OkClick() {
    if (!FDoc) return;
    const bool done = RunCommand([this] {
        TLayer& layer = FDoc->Pic.CurrentLayer();
        MergeChannels(FChannels, layer.Bitmap);
        FDoc->Changed();
    });
    // If the merge fails the dialog stays open with its channels, and the user can still cancel.
    if (done) accept();
}

void TCalcForm::ExportChannel(int k) {
    if (FChannels.Width() == 0) return;
    const QString proposed = QString::fromUtf8(kChannelNames[k]) + QStringLiteral(".png");
    const QString name = TPrompt::SaveFileAsking(QStringLiteral("Save As"), proposed, TMainForm::SaveFilter());
    if (name.isEmpty()) return;
    RunCommand([&] {
        WritePicture(name.toStdString(), SingleImage(ChannelPicture(FChannels.Channel[std::size_t(k)])));
    });
}

// Replaces one channel with the first image of the chosen file, using its colour raster only. The
// other three channels and the layer itself are not touched.
void TCalcForm::ImportChannel(int k) {
    const QString name = TPrompt::OpenFile(QStringLiteral("Open"), QString(), TMainForm::OpenFilter());
    if (name.isEmpty()) return;
    RunCommand([&] {
        const std::vector<TPictureImage> images = ReadPicture(name.toStdString());
        if (images.empty()) throw ELumivraError("\"" + name.toStdString() + "\" holds no image.");
        const TRaster& pic = images[0].Bitmap.Colour;
        // All four channels must keep one size, since they are mixed and merged pixel by pixel.
        // The check comes before the assignment, so a refused picture leaves the old channel in
        // place: a 100 x 80 file is turned down for an 80 x 100 layer.
        if (pic.Width() != FChannels.Width() || pic.Height() != FChannels.Height())
            throw ELumivraError("The picture is " + std::to_string(pic.Width()) + " x " + std::to_string(pic.Height()) +
                                " pixels; the channel needs " + std::to_string(FChannels.Width()) + " x " +
                                std::to_string(FChannels.Height()) + ".");
        FChannels.Channel[std::size_t(k)] = ChannelFromPicture(pic);
        ShowChannel(k);
    });
}

} // namespace lumivra
