/*
 * Builds the "Save for Web" window and carries one picture from its source pixels to a written
 * file. Prepare keeps a shared read-only copy of the picture and calls UpdatePreview, which
 * snapshots the controls and hands an encoding job to the worker. The finished job comes back
 * through PreviewArrived, which stores the encoded bytes together with the settings that made them
 * and refreshes the views and the gauge. SaveClick waits for that round trip and writes the stored
 * bytes. FSyncing is the shared guard that keeps the three linked views from answering each
 * other's changes, and without a prepared picture UpdatePreview only switches panels.
 */
#include "app/output/WebSave.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/controls/LabelValue.h"
#include "app/document/ImageView.h"
#include "app/effects/PreviewWorker.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/io/PictureFormats.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// Entry i is 2 to the power i + 1, so its bit depth is i + 1: index 0 is 2 colours at 1 bit, index
// 7 is 256 at 8 bit. The settings carry the index, not the number, so the order must stay.
const char* const kColourItems[8] = {"2", "4", "8", "16", "32", "64", "128", "256"};

// Draws the items of a TRemarkCombo's list.
class TRemarkDelegate : public QStyledItemDelegate {
public:
    // The combo is also the delegate's parent, so it deletes the delegate and FCombo stays valid
    // for the delegate's life.
    explicit TRemarkDelegate(TRemarkCombo* combo) : QStyledItemDelegate(combo), FCombo(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // DrawItem changes the font and pen of a painter that belongs to the list view, so its
        // state is put back afterwards.
        p->save();
        FCombo->DrawItem(*p, option.rect, index.row(), option.state & QStyle::State_Selected);
        p->restore();
    }

private:
    TRemarkCombo* FCombo;
};

// A layer's pixels for a view: colour over a checkerboard where it is not opaque, so that
// what a web file makes transparent can be seen.
TImageView::TCompositor LayerCompositor(std::shared_ptr<const TLayerBitmap> b) {
    // The lambda holds its own reference to the bitmap, so the pixels live as long as a view keeps
    // the compositor, even after the window has moved on to a newer result.
    return [b](const QRect& r, quint32* dst, int stride, const TCompositeBackground&) {
        // QRect's bottom and right are the last row and column inside the rectangle, hence <= in
        // both loops.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // dst stands for the rectangle's top left pixel and stride counts 32-bit pixels, not
            // bytes. The row offset is widened before the multiplication so that a large area
            // cannot overflow int.
            quint32* out = dst + std::ptrdiff_t(y - r.top()) * stride;
            const std::uint8_t* c = b->Colour.Row(y);
            const std::uint8_t* a = b->Alpha.Row(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                const std::uint8_t* p = c + 3 * x;
                const int alpha = a[x];
                // Opaque pixels skip the blend, which would give the same colour at alpha 255. The
                // source bytes lie blue, green, red, so p[2] goes into the red position.
                if (alpha == 255) {
                    *out++ = 0xFF000000u | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
                    continue;
                }
                // The cell is picked from picture coordinates, not from the rectangle, so
                // separately painted pieces join without a seam. One low byte serves all three
                // channels, which makes the board grey.
                const int cell = ((x / kCheckerCell) + (y / kCheckerCell)) & 1 ? int(kCheckerDark & 0xFF) : int(kCheckerLight & 0xFF);
                // Adding 127 before dividing rounds to the nearest value. With v 200, alpha 66 and
                // cell 100 the sum is 13200 + 18900 = 32100, which gives 126 where plain
                // truncation would give 125.
                auto mix = [&](int v) { return quint32((v * alpha + cell * (255 - alpha) + 127) / 255); };
                *out++ = 0xFF000000u | (mix(p[2]) << 16) | (mix(p[1]) << 8) | mix(p[0]);
            }
        }
    };
}

// The counterpart for pictures without alpha: pixels are copied as they are, with the alpha byte
// set to opaque. The shared pointer keeps the raster alive for the view, as in LayerCompositor.
TImageView::TCompositor RasterCompositor(std::shared_ptr<const TRaster> raster) {
    return [raster](const QRect& r, quint32* dst, int stride, const TCompositeBackground&) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            quint32* out = dst + std::ptrdiff_t(y - r.top()) * stride;
            // Three bytes per pixel, so the first wanted column starts 3 * left bytes into the
            // row.
            const std::uint8_t* p = raster->Row(y) + 3 * r.left();
            for (int x = r.left(); x <= r.right(); ++x, p += 3)
                *out++ = 0xFF000000u | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
        }
    };
}

QLabel* Caption(QWidget* parent, const char* text, int x, int y, int w = 56) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, 20);
    return l;
}

// The starting state is set here, before the constructor connects toggled, so building the window
// starts no preview.
QCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y, bool on) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setGeometry(x, y, 190, 22);
    c->setChecked(on);
    return c;
}

// Range and starting value are set while OnChange is still unassigned; the constructor attaches
// the handlers once all the controls exist, since UpdatePreview reads them all.
TLabelValue* Value(QWidget* parent, const char* name, const char* caption, int min, int max, int value) {
    auto* v = new TLabelValue(parent);
    v->setObjectName(QString::fromUtf8(name));
    v->SetCaption(QString::fromUtf8(caption));
    v->SetMin(min);
    v->SetMax(max);
    v->SetValue(value);
    return v;
}

// The view sits inside a page widget, so the tab's widget is the page and not the view; the tab
// change handler therefore has to search the page for it. addTab takes ownership of the page, and
// the page owns the view.
TImageView* MakeView(QTabWidget* tabs, const char* name, const char* caption) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TImageView(page);
    view->setObjectName(QString::fromUtf8(name));
    view->SetColours(RGB(128, 128, 128), RGB(128, 128, 128), false, false);
    layout->addWidget(view);
    tabs->addTab(page, QString::fromUtf8(caption));
    return view;
}

} // namespace

// ---------------------------------------------------------------- owner-drawn lists

TRemarkCombo::TRemarkCombo(std::function<QString(int)> remark, int offset, QWidget* parent)
    : QComboBox(parent), FRemark(std::move(remark)), FOffset(offset) {
    setItemDelegate(new TRemarkDelegate(this));
}

// Serves both the open list, through the delegate, and the closed box, through paintEvent. The
// range check also covers index -1, which an empty combo reports as its current item.
void TRemarkCombo::DrawItem(QPainter& p, const QRect& r, int index, bool selected) const {
    if (index < 0 || index >= count()) return;
    const QPalette& pal = palette();
    if (selected) p.fillRect(r, pal.color(QPalette::Highlight));
    p.setFont(font());
    const QRect line = r.adjusted(0, 1, 0, 0);
    p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, itemText(index));
    p.setPen(QColor(128, 128, 128));
    // The remark starts FOffset pixels right of the item's own start, whatever the width of the
    // text. In a colour list with offset 30, "256" at x is followed by "8 bit" at x + 30. It stays
    // grey on a selected row too.
    p.drawText(line.adjusted(FOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FRemark(index));
}

void TRemarkCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws only the frame and arrow; the text comes from DrawItem, so that the closed
    // box shows the remark as well.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The edit field's rectangle leaves out the arrow, so text and remark stay clear of it.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    DrawItem(p, field, currentIndex(), false);
}

// ---------------------------------------------------------------- window

TWOForm::TWOForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WOForm"));
    setWindowTitle(QStringLiteral("Save for Web"));
    setModal(true);
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
    // All parts are placed at absolute pixel positions without a layout, so the window must not be
    // resized.
    setFixedSize(756, 411);
    FWorker = new TPreviewWorker(this);

    // --- Preview
    auto* preview = new QGroupBox(QStringLiteral("Preview:"), this);
    preview->setGeometry(8, 4, 524, 399);
    FTabs = new QTabWidget(preview);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->setGeometry(8, 20, 508, 326);
    FV = MakeView(FTabs, "V", "Result");
    FD = MakeView(FTabs, "d", "Losses");
    FS = MakeView(FTabs, "S", "Source");
    FZValue = Value(preview, "zValue", "Zoom", 10, 1600, 100);
    FZValue->setGeometry(8, 352, 260, FZValue->sizeHint().height());

    // --- Parameters
    auto* params = new QGroupBox(QStringLiteral("Parameters"), this);
    params->setGeometry(540, 4, 208, 262);
    Caption(params, "Format:", 8, 22);
    FFormatBox = new QComboBox(params);
    FFormatBox->setObjectName(QStringLiteral("FormatBox"));
    // Settings casts the chosen index straight to TWebFormat and ShowPanels compares it with 0, 1
    // and 2, so the items must keep this order.
    FFormatBox->addItems({QStringLiteral("GIF Image"), QStringLiteral("JPEG Image"), QStringLiteral("PNG Image")});
    FFormatBox->setCurrentIndex(2);
    FFormatBox->setGeometry(64, 20, 136, 24);

    // The three format panels cover the same rectangle; ShowPanels leaves just the chosen one
    // visible.
    auto panel = [params](const char* name) {
        auto* w = new QWidget(params);
        w->setObjectName(QString::fromUtf8(name));
        w->setGeometry(4, 50, 200, 208);
        return w;
    };
    auto bitRemark = [](int index) { return QString::number(index + 1) + QStringLiteral(" bit"); };
    // bitRemark is a local captured by reference, which is fine because the lambda is used only
    // inside this constructor. Each combo stores its own copy of it in a std::function, which
    // outlives the constructor.
    auto colourList = [&bitRemark](QWidget* parent, const char* name, int y) {
        auto* c = new TRemarkCombo(bitRemark, 30, parent);
        c->setObjectName(QString::fromUtf8(name));
        for (const char* item : kColourItems) c->addItem(QString::fromUtf8(item));
        c->setCurrentIndex(7);
        c->setGeometry(60, y, 110, 24);
        return c;
    };

    FGifPanel = panel("GIFPanel");
    Caption(FGifPanel, "Colors:", 4, 4);
    FBitCombo = colourList(FGifPanel, "BitCombo", 2);
    FTranBox = Check(FGifPanel, "TranBox", "Transparency", 4, 34, false);
    FInterBox = Check(FGifPanel, "interBox", "Interlaced", 4, 60, false);

    FJpgPanel = panel("JPGPanel");
    FJQuality = Value(FJpgPanel, "JQuality", "Quality", 1, 100, 80);
    const int lvH = FJQuality->sizeHint().height();
    FJQuality->setGeometry(4, 0, 192, lvH);
    FJSmooth = Value(FJpgPanel, "JSmooth", "Smooth", 0, 100, 0);
    FJSmooth->setGeometry(4, lvH + 4, 192, lvH);
    // Below two value rows: they start at 0 and lvH + 4, so the second ends at 2 * lvH + 4, and 8
    // pixels of gap follow. With lvH 30 that makes 64 and then 72.
    const int spaceY = 2 * lvH + 12;
    Caption(FJpgPanel, "Colorspace:", 4, spaceY + 2, 72);
    FSpaceBox = new QComboBox(FJpgPanel);
    FSpaceBox->setObjectName(QStringLiteral("SpaceBox"));
    // The index is cast to TJpegColourSpace in Settings, so the order is part of the contract;
    // index 2, YCbCr, is preselected.
    FSpaceBox->addItems({QStringLiteral("RGB"), QStringLiteral("Gray"), QStringLiteral("YCbCr"), QStringLiteral("CMYK"),
                         QStringLiteral("YCbCrK")});
    FSpaceBox->setCurrentIndex(2);
    FSpaceBox->setGeometry(80, spaceY, 110, 24);
    FHufBox = Check(FJpgPanel, "HufBox", "Huffman", 4, spaceY + 30, true);
    FProBox = Check(FJpgPanel, "ProBox", "Progressive", 4, spaceY + 54, true);

    FPngPanel = panel("PNGPanel");
    Caption(FPngPanel, "Type:", 4, 4);
    FPngBox = new QComboBox(FPngPanel);
    FPngBox->setObjectName(QStringLiteral("PngBox"));
    FPngBox->addItems({QStringLiteral("PNG-8"), QStringLiteral("PNG-24")});
    FPngBox->setGeometry(60, 2, 110, 24);
    FPngBitLabel = Caption(FPngPanel, "Colors:", 4, 32);
    FPngBitBox = colourList(FPngPanel, "PNGBitBox", 30);
    // Takes the same place as the "Colors:" label and its list. ShowPanels shows the list for
    // PNG-8 and this box for PNG-24, never both.
    FACheck = Check(FPngPanel, "ACheck", "Alpha-Channel", 4, 32, false);
    FCompVal = Value(FPngPanel, "CompVal", "Compression", 0, 9, 0);
    FCompVal->setGeometry(4, 60, 192, lvH);
    FFilterLabel = Caption(FPngPanel, "Filter:", 4, 68 + lvH);
    FPngFBox = new QComboBox(FPngPanel);
    FPngFBox->setObjectName(QStringLiteral("PNGFBox"));
    // Settings casts this index to TPngRowFilter, so the order has to match the enum.
    FPngFBox->addItems({QStringLiteral("NONE"), QStringLiteral("SUB"), QStringLiteral("PAETH")});
    FPngFBox->setCurrentIndex(2);
    FPngFBox->setGeometry(60, 66 + lvH, 110, 24);

    // --- Size
    auto* size = new QGroupBox(QStringLiteral("Size:"), this);
    size->setGeometry(540, 270, 208, 94);
    Caption(size, "Limit:", 8, 24);
    FLCombo = new TRemarkCombo([](int) { return QStringLiteral(" Kb"); }, 40, size);
    FLCombo->setObjectName(QStringLiteral("lCombo"));
    // Filled in array order, because Settings looks the limit up in kWebSizeLimits by the chosen
    // index.
    for (int limit : kWebSizeLimits) FLCombo->addItem(QString::number(limit));
    FLCombo->setCurrentIndex(4);  // 100
    FLCombo->setGeometry(64, 20, 100, 24);
    Caption(size, "Small", 8, 58, 40);
    FImage1 = new QLabel(size);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setGeometry(52, 58, kGaugeWidth, kGaugeHeight);
    auto* big = Caption(size, "Big", 52 + kGaugeWidth + 6, 58, 40);
    big->setObjectName(QStringLiteral("BigLabel"));
    FGauge = QImage(kGaugeWidth, kGaugeHeight, QImage::Format_RGB32);
    FGauge.fill(Qt::black);
    FImage1->setPixmap(QPixmap::fromImage(FGauge));

    FSave = new QPushButton(QStringLiteral("Save"), this);
    FSave->setObjectName(QStringLiteral("Button1"));
    FSave->setGeometry(540, 372, 100, 29);
    FSave->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    FCancel->setGeometry(648, 372, 100, 29);
    connect(FSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    // Every setting starts a new preview.
    auto update = [this] { UpdatePreview(); };
    // Connected only after the starting indexes are set, otherwise setCurrentIndex would already
    // ask for previews. The casts give the braced list a single element type, and qOverload picks
    // the int form of the signal.
    for (QComboBox* box : {FFormatBox, static_cast<QComboBox*>(FBitCombo), static_cast<QComboBox*>(FPngBitBox), FSpaceBox,
                           FPngBox, FPngFBox, static_cast<QComboBox*>(FLCombo)})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, update);
    for (QCheckBox* box : {FTranBox, FInterBox, FHufBox, FProBox, FACheck})
        connect(box, &QCheckBox::toggled, this, update);
    for (TLabelValue* v : {FJQuality, FJSmooth, FCompVal}) v->OnChange = [this](TLabelValue*) { UpdatePreview(); };

    // Shared zoom and scroll.
    FZValue->OnChange = [this](TLabelValue* v) { ZoomChanged(v->Value()); };
    for (TImageView* view : {FV, FD, FS}) {
        view->OnViewChange = [this, view] { SyncViews(view); };
        // Each notch scales by 1.1, so steps feel even at any zoom: three notches up from 100 give
        // 133.1, one down gives about 90.9. The clamp matches the 10 to 1600 range of the zoom
        // control.
        view->OnWheel = [view](int notches, QPoint at) {
            const double zoom = std::clamp(view->Zoom() * std::pow(1.1, notches), 10.0, 1600.0);
            view->SetZoomAt(zoom, at);
        };
    }
    connect(FTabs, &QTabWidget::currentChanged, this, [this] {
        // The page just shown has its size now: it takes the position the others show.
        const TImageView* others[] = {FV, FD, FS};
        // The tab holds the page built by MakeView, so the view is looked up as its child.
        auto* shown = static_cast<TImageView*>(FTabs->currentWidget()->findChild<TImageView*>());
        // The first view other than the shown one serves as the model; which one it is does not
        // matter, because SyncViews keeps them in step.
        for (const TImageView* o : others)
            if (o != shown && shown) {
                // Without the flag, the change of zoom would reach SyncViews through OnViewChange
                // before the scroll position is set, and push the half-updated state to the other
                // views.
                FSyncing = true;
                shown->SetZoom(o->Zoom());
                shown->SetViewXY(o->ViewX(), o->ViewY());
                FSyncing = false;
                break;
            }
    });
    // Brings the panels in line with the preselected PNG format, since the handlers were not
    // connected when it was set.
    ShowPanels();
}

// The worker is a child object, deleted only in the base class destructor, when this window's
// members are already gone. Its completion callbacks use those members, so it is detached first.
TWOForm::~TWOForm() { FWorker->Detach(); }

QString TWOForm::ScratchPath(TWebFormat format) {
    return TempFolder() + QStringLiteral("temp") + QString::fromUtf8(WebExtension(format));
}

// Reads every control, including those on hidden panels, so a format's choices survive switching
// to another and back. The clamps turn the -1 of a combo without a selection into the first entry.
TWebSaveSettings TWOForm::Settings() const {
    TWebSaveSettings s;
    s.Format = static_cast<TWebFormat>(std::clamp(FFormatBox->currentIndex(), 0, 2));
    s.GifColoursIndex = std::max(0, FBitCombo->currentIndex());
    s.GifTransparent = FTranBox->isChecked();
    s.GifInterlaced = FInterBox->isChecked();
    s.JpegQuality = FJQuality->Value();
    s.JpegSmoothing = FJSmooth->Value();
    s.JpegColourSpace = static_cast<TJpegColourSpace>(std::clamp(FSpaceBox->currentIndex(), 0, 4));
    s.JpegHuffman = FHufBox->isChecked();
    s.JpegProgressive = FProBox->isChecked();
    // Anything but the second entry counts as PNG-8, also an empty selection.
    s.Png8 = FPngBox->currentIndex() != 1;
    s.PngColoursIndex = std::max(0, FPngBitBox->currentIndex());
    s.PngAlpha = FACheck->isChecked();
    s.PngCompression = FCompVal->Value();
    s.PngFilter = static_cast<TPngRowFilter>(std::clamp(FPngFBox->currentIndex(), 0, 2));
    s.LimitKb = kWebSizeLimits[std::clamp(FLCombo->currentIndex(), 0, 7)];
    return s;
}

void TWOForm::ShowPanels() {
    const int format = FFormatBox->currentIndex();
    FGifPanel->setVisible(format == 0);
    FJpgPanel->setVisible(format == 1);
    FPngPanel->setVisible(format == 2);
    // Palette size, compression and filter are offered for PNG-8 only; PNG-24 gets the alpha box
    // instead.
    const bool png8 = FPngBox->currentIndex() == 0;
    for (QWidget* w : {static_cast<QWidget*>(FPngBitBox), static_cast<QWidget*>(FPngBitLabel),
                       static_cast<QWidget*>(FCompVal), static_cast<QWidget*>(FFilterLabel), static_cast<QWidget*>(FPngFBox)})
        w->setVisible(png8);
    FACheck->setVisible(!png8);
}

void TWOForm::Prepare(const TLayerBitmap& bitmap, const QString& pictureFile, const TWriteOptions& metadata) {
    // Jobs for the previous picture are cancelled before its state is replaced, so that their
    // results do not land on the new one.
    FWorker->CancelAll();
    // Shared and const: the worker and the view compositors can read it without locking, and a
    // running job keeps it alive if Prepare is called again.
    FSource = std::make_shared<const TLayerBitmap>(bitmap);
    FPictureFile = pictureFile;
    // Starts from defaults and takes over just the colour profile and EXIF; other options the
    // caller has set are not carried into the web file.
    FMetadata = TWriteOptions{};
    FMetadata.IccProfile = metadata.IccProfile;
    FMetadata.Exif = metadata.Exif;
    // Nothing is encoded yet: empty bytes make SaveClick write nothing, and a size of -1 marks the
    // size as unknown.
    FBytes.clear();
    FError = nullptr;
    FSize = -1;
    // Until the first preview arrives, the result view shows the source and the losses view a new
    // raster of the same size.
    FResult = bitmap;
    FLosses = TRaster(bitmap.Width(), bitmap.Height());
    FS->SetPicture(bitmap.Width(), bitmap.Height(), LayerCompositor(FSource));
    FV->SetPicture(bitmap.Width(), bitmap.Height(), LayerCompositor(FSource));
    FD->SetPicture(bitmap.Width(), bitmap.Height(), RasterCompositor(std::make_shared<const TRaster>(FLosses)));
    FTabs->setCurrentIndex(0);
    UpdatePreview();
    // Fitted when the picture is wider than the view, else at 100 %.
    const int frame = 2 * FV->frameWidth();
    // The room is worked out from the tab widget's fixed size less its borders and tab bar, not
    // from the view, which may not be laid out before the window is shown. With a frame of 2 it is
    // 498 by 288, so a 1000 by 800 picture gets the smaller of 0.498 and 0.36, a zoom of 36.
    const double viewW = FTabs->width() - 8 - frame, viewH = FTabs->height() - 36 - frame;
    double zoom = 100.0;
    if (bitmap.Width() > viewW && bitmap.Width() > 0 && bitmap.Height() > 0)
        zoom = std::min(viewW / bitmap.Width(), viewH / bitmap.Height()) * 100.0;
    FV->SetZoom(zoom);
    SyncViews(FV);
}

int TWOForm::ShowFor(const TLayerBitmap& bitmap, const QString& pictureFile, const TWriteOptions& metadata) {
    Prepare(bitmap, pictureFile, metadata);
    return TPrompt::Exec(*this);
}

void TWOForm::UpdatePreview() {
    ShowPanels();
    // Reached with no source when a control changes before Prepare; the panels have still been
    // switched by then.
    if (!FSource || FSource->Empty()) return;
    // Settings, scratch path and metadata are copied here on the window's thread, because the job
    // must not touch controls or members while the user goes on changing them.
    const TWebSaveSettings settings = Settings();
    auto source = FSource;
    const std::string scratch = ScratchPath(settings.Format).toStdString();
    const TWriteOptions metadata = FMetadata;
    // The job fills this object and the completion callback reads it; both lambdas share
    // ownership, so it survives whichever finishes last.
    auto preview = std::make_shared<TWebPreview>();
    FPending = true;
    // The job captures only local copies, not the window. The callback does use the window, which
    // is why the destructor detaches the worker.
    FWorker->Submit([=] { *preview = MakeWebPreview(*source, settings, scratch, metadata); },
                    [this, preview, settings](std::exception_ptr error) {
                        FPending = false;
                        if (error) {
                            // Kept so that SaveClick can raise it again instead of writing a file.
                            // The bytes of the earlier preview are dropped, as they no longer
                            // match the settings; the views keep the last good picture.
                            FError = error;
                            FBytes.clear();
                            FSize = -1;
                            DrawGauge();
                            try {
                                std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                                TPrompt::Error(e);
                            }
                            return;
                        }
                        PreviewArrived(preview, settings);
                    });
}

void TWOForm::WaitForPreview() { FWorker->WaitIdle(); }

void TWOForm::PreviewArrived(std::shared_ptr<TWebPreview> preview, const TWebSaveSettings& settings) {
    FError = nullptr;
    FBytes = std::move(preview->Bytes);
    // Stored beside the bytes so that the file's extension and dialog filter at saving describe
    // what was really encoded.
    FBytesSettings = settings;
    FSize = preview->Size;
    FResult = std::move(preview->Result);
    FLosses = std::move(preview->Losses);
    SetViews();
    DrawGauge();
    ++FPreviewsShown;
}

void TWOForm::SetViews() {
    // The views keep their zoom and scroll position when the picture is replaced.
    auto result = std::make_shared<const TLayerBitmap>(FResult);
    auto losses = std::make_shared<const TRaster>(FLosses);
    // The source view is left out, since no setting changes it. Each compositor owns a copy of the
    // pixels, independent of later changes to FResult and FLosses.
    for (auto [view, compositor] : {std::pair{FV, LayerCompositor(result)}, std::pair{FD, RasterCompositor(losses)}}) {
        const double zoom = view->Zoom();
        const int x = view->ViewX(), y = view->ViewY();
        // Replacing the picture may disturb zoom and scroll. The flag keeps those passing states
        // from spreading to the other views until the saved values are back.
        FSyncing = true;
        view->SetPicture(FResult.Width(), FResult.Height(), compositor);
        view->SetZoom(zoom);
        view->SetViewXY(x, y);
        FSyncing = false;
    }
}

void TWOForm::DrawGauge() {
    FGauge.fill(Qt::black);
    // The limit is read from the control at drawing time; the size is that of the last preview, or
    // -1 after a failure. The returned length is a bar width in pixels within kGaugeWidth.
    const TWebGauge g = WebSizeGauge(FSize, Settings().LimitKb, kGaugeWidth);
    QPainter p(&FGauge);
    if (g.Length > 0) p.fillRect(0, 0, g.Length, kGaugeHeight, QColor(GetRValue(g.Colour), GetGValue(g.Colour), GetBValue(g.Colour)));
    if (!g.Text.empty()) {
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(10, 1, kGaugeWidth - 10, kGaugeHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(g.Text));
    }
    // Painting has to end before the image is turned into the label's pixmap.
    p.end();
    FImage1->setPixmap(QPixmap::fromImage(FGauge));
}

void TWOForm::SyncViews(TImageView* from) {
    // Setting zoom or scroll below makes the other views report a change, which leads back here;
    // the flag stops that recursion.
    if (FSyncing) return;
    FSyncing = true;
    // The control holds whole percents while a view may stand at 133.1. Setting it silently keeps
    // the rounded 133 from returning through ZoomChanged and altering the view's zoom.
    FZValue->SetValueSilently(int(RoundEven(std::clamp(from->Zoom(), 10.0, 1600.0))));
    for (TImageView* view : {FV, FD, FS}) {
        if (view == from) continue;
        if (view->Zoom() != from->Zoom()) view->SetZoom(from->Zoom());
        view->SetViewXY(from->ViewX(), from->ViewY());
    }
    FSyncing = false;
}

void TWOForm::ZoomChanged(int value) {
    FV->SetZoom(value);  // the others follow V
}

namespace {

// The saved file's name: the picture's file with the format's extension (a web address or
// a new picture: its name alone).
QString ProposedName(const QString& pictureFile, const QString& ext) {
    QString name = pictureFile;
    // A web address is cut to the part after its last slash, as its folders mean nothing on disk;
    // backslashes are turned first so that they separate too.
    if (name.contains(QStringLiteral("http"))) name = QFileInfo(QString(name).replace('\\', '/')).fileName();
    const QFileInfo info(name);
    // Only the last suffix is removed: pics/cat.v2.jpg with .png becomes pics/cat.v2.png.
    // QFileInfo gives "." as the path of a bare name, which is why that folder is left off below,
    // and an empty base becomes "Picture".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString folder = info.path();
    const QString file = (base.isEmpty() ? QStringLiteral("Picture") : base) + ext;
    return folder.isEmpty() || folder == QStringLiteral(".") ? file : folder + QLatin1Char('/') + file;
}

QString FormatFilter(TWebFormat format) {
    switch (format) {
    case TWebFormat::Gif: return QStringLiteral("GIF Image (*.gif)");
    case TWebFormat::Jpeg: return QStringLiteral("JPEG Image (*.jpg *.jpeg)");
    case TWebFormat::Png: break;
    }
    return QStringLiteral("PNG Image (*.png)");
}

} // namespace

void TWOForm::SaveClick() {
    // A setting changed just before the click may still be encoding; waiting makes FBytes belong
    // to the newest settings.
    WaitForPreview();
    RunCommand([this] {
        if (FError) std::rethrow_exception(FError);
        if (FBytes.empty()) return;
        const TWebSaveSettings& s = FBytesSettings;
        const QString ext = QString::fromUtf8(WebExtension(s.Format));
        QString name = TPrompt::SaveFile(QStringLiteral("Save for Web"), ProposedName(FPictureFile, ext), FormatFilter(s.Format));
        if (name.isEmpty()) return;
        // The extension is added before the existence check, so the question is about the name
        // that will really be written.
        if (QFileInfo(name).suffix().isEmpty()) name += ext;
        // A PNG-8 of fewer than 256 colours is written without the overwrite question.
        const bool smallPalette = s.Format == TWebFormat::Png && s.Png8 && s.PngColoursIndex <= 6;
        if (!smallPalette && QFileInfo::exists(name) && ShowFileExists() &&
            !TPrompt::Ask(QStringLiteral("File:") + name + QStringLiteral(" already exists. Save it anyway?")))
            return;
        // The file the preview measured and showed: the same bytes, not a second encoding
        // of the decoded picture (which would compress a JPEG twice).
        WriteFileAtomically(name.toStdString(), FBytes);
    });
    accept();
}

void TWOForm::CancelClick() { reject(); }

void TWOForm::reject() {
    // QDialog sends Escape and closing the window through reject as well, so pending previews are
    // cancelled on those ways out too, not just by the Cancel button.
    FWorker->CancelAll();
    QDialog::reject();
}

} // namespace lumivra
