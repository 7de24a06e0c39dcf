/*
 * Open documents live in a fixed set of slots, where they are created, read from files, saved and
 * closed. FSlots owns the sheets, FTabOrder lists the used slots in tab order, and FActive is the
 * slot shown, or -1. Building starts in BuildDocument, which takes a slot and raises FCreating;
 * FinishOpening, CreatePicture or FinishBuilding completes it, lowers the flag and refreshes the
 * main window. File access goes through the replaceable functions in Files, and questions to the
 * user go through the host, which may be null. A slot and its tab entry must be added and removed
 * together.
 */
#include "core/picture/DocumentTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Errors.h"
#include "core/io/PictureFormats.h"
#include "core/picture/BlendModes.h"
#include "core/picture/Compositor.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

// BuildDocument throws this when no slot is free. The number is written out in the text, so it has
// to be changed by hand along with kDocumentSlots.
const char* const kTooManyDocumentsMessage =
    "Too many pictures are open: at most 65 can be open at once. Close a picture to open another.";

// The constructor installs the real file functions as defaults. A caller may replace any of them
// afterwards, or empty them: reading and writing then throw, while the EXIF, metadata and
// existence steps are skipped.
TDocumentTable::TDocumentTable(IDocumentHost* host) : FHost(host) {
    Files.Read = [](const std::string& path) { return ReadPicture(path); };
    Files.Write = [](const std::string& path, TLayerBitmap picture, const TPicSheet& doc) {
        lumivra::WritePicture(path, ImagesForSaving(path, std::move(picture), doc), doc.WriteOptions);
    };
    Files.Exists = [](const std::string& path) {
        // The error code overload reports a failed lookup as false instead of throwing.
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    };
    Files.ReadExif = [](const std::string& path) { return lumivra::ReadExif(path); };
    Files.ReadMetadata = [](const std::string& path) { return ReadPictureMetadata(path); };
}

namespace {

// The metadata goes into the write options, so a later save carries it along, and FinishOpening
// reads the orientation from there.
void KeepMetadata(TPicSheet& doc, TPictureMetadata metadata) {
    doc.WriteOptions.IccProfile = std::move(metadata.IccProfile);
    doc.WriteOptions.Exif = std::move(metadata.Exif);
}

} // namespace

TDocumentTable::~TDocumentTable() = default;

// Returns null for a slot out of range or empty. A sheet still being built is returned as well, so
// callers that need a finished one test Open.
TPicSheet* TDocumentTable::Document(int slot) const {
    if (slot < 0 || slot >= kDocumentSlots) return nullptr;
    return FSlots[std::size_t(slot)].get();
}

int TDocumentTable::OpenCount() const {
    int n = 0;
    for (const auto& d : FSlots)
        if (d && d->Open) ++n;
    return n;
}

void TDocumentTable::Refresh() {
    if (FHost) FHost->RefreshMainWindow();
}

// --- names

std::string TDocumentTable::FileNameOnly(const std::string& path) {
    const auto p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The directory is cut off first, so a dot in a folder name is not mistaken for an extension:
// "shots.v2/pic" gives an empty string and "a/b.tar.gif" gives ".GIF". The dot is part of the
// result, and the comparisons elsewhere rely on that.
std::string TDocumentTable::UpperExtension(const std::string& name) {
    const std::string file = FileNameOnly(name);
    const auto dot = file.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = file.substr(dot);
    // std::toupper is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool TDocumentTable::IsMultiImageExtension(const std::string& ext) {
    return ext == ".ICO" || ext == ".GIF" || ext == ".TIF" || ext == ".TIFF";
}

double TDocumentTable::InitialZoom(int w, int h, int windowWidth, int windowHeight) {
    if (w <= 0 || h <= 0) return 100.0;
    double zoom;
    // Wider pictures are fitted to 66% of the window's width, tall ones to 80% of its height. In a
    // 1920 x 1080 window, 1600 x 1200 takes the first branch (1600 > 900) and gets 1267.2 / 1600 =
    // 79.2%; 600 x 1200 takes the second and gets 864 / 1200 = 72%. Small pictures stop at 100%.
    if (w > RoundEven(h * 0.75))
        zoom = windowWidth * 0.66 / w * 100.0;
    else
        zoom = windowHeight * 0.8 / h * 100.0;
    return std::min(zoom, 100.0);
}

// --- building

TPicSheet& TDocumentTable::BuildDocument(const std::string& fileName) {
    // The lowest free slot is taken, so numbers of closed documents are used again and slot order
    // can differ from tab order.
    int slot = -1;
    for (int i = 0; i < kDocumentSlots; ++i)
        if (!FSlots[std::size_t(i)]) {
            slot = i;
            break;
        }
    // Thrown before FCreating is raised, so a full table is left exactly as it was.
    if (slot < 0) throw ELumivraError(kTooManyDocumentsMessage);
    // While this is set, TabsChange ignores the tab widget. Every path out of a build has to clear
    // it, the error paths included, or switching tabs stops working.
    FCreating = true;
    auto doc = std::make_unique<TPicSheet>(FHost);
    doc->FileName = fileName;
    doc->Slot = slot;
    doc->PreviewsQuality = Options.PreviewsQuality;
    FSlots[std::size_t(slot)] = std::move(doc);
    FTabOrder.push_back(slot);
    return *FSlots[std::size_t(slot)];
}

TPicSheet& TDocumentTable::OpenPicture(const std::string& name) {
    if (!Files.Read) throw ELumivraError("Pictures cannot be read: no picture reader is installed.");
    TPicSheet& doc = BuildDocument(name);
    // The slot is copied out because the catch block destroys the sheet that doc refers to.
    const int slot = doc.Slot;
    std::vector<TOpenedImage> images;
    try {
        images = Files.Read(name);
        if (Files.ReadExif) doc.Exif = Files.ReadExif(name);
        // Metadata has to be stored before FinishOpening, which turns the picture upright by the
        // EXIF orientation kept there.
        if (Files.ReadMetadata) KeepMetadata(doc, Files.ReadMetadata(name));
        const std::string ext = UpperExtension(name);
        // The reader cannot tell an animation apart from a still GIF of several frames;
        // a GIF with more than one frame counts as animated, as does a video.
        const bool animated = (ext == ".GIF" || IsVideoFormat(name)) && images.size() > 1;
        FinishOpening(doc, std::move(images), animated);
    } catch (...) {
        // A picture that cannot be read leaves no half-built document behind.
        FSlots[std::size_t(slot)].reset();
        FTabOrder.erase(std::remove(FTabOrder.begin(), FTabOrder.end(), slot), FTabOrder.end());
        FCreating = false;
        throw;
    }
    return doc;
}

TPicSheet& TDocumentTable::OpenImages(const std::string& name, std::vector<TOpenedImage> images, bool animated,
                                      TExifData exif, TPictureMetadata metadata) {
    TPicSheet& doc = BuildDocument(name);
    doc.Exif = std::move(exif);
    KeepMetadata(doc, std::move(metadata));
    try {
        FinishOpening(doc, std::move(images), animated);
    } catch (...) {
        // The slot number is read before the reset, since doc dangles after it.
        const int slot = doc.Slot;
        FSlots[std::size_t(slot)].reset();
        FTabOrder.erase(std::remove(FTabOrder.begin(), FTabOrder.end(), slot), FTabOrder.end());
        FCreating = false;
        throw;
    }
    return doc;
}

void TDocumentTable::FinishOpening(TPicSheet& doc, std::vector<TOpenedImage> images, bool animated) {
    // An empty result counts as a failure; the throw lets the caller's catch block give the slot
    // back.
    if (images.empty() || images[0].Bitmap.Empty()) throw ELumivraError("The file holds no picture: " + doc.FileName);
    const std::string ext = UpperExtension(doc.FileName);
    // Layered files (Photoshop layers, DCX pages, DICOM and video frames) name their layers.
    const bool layered = images[0].Layer.has_value();
    // Formats with several images, and files that bring layer information, keep all images as
    // layers. Anything else is cut down to its first image, whatever the reader returned.
    const bool multi = IsMultiImageExtension(ext) || layered;
    if (!multi) {
        images.resize(1);
        // Cameras store pictures sideways and say so: the program holds them upright (and a
        // save writes orientation 1).
        ApplyExifOrientation(images[0].Bitmap, ExifOrientation(doc.WriteOptions.Exif));
    }
    // Taken after the cut above, so it is the delay of the last image kept; an animated document
    // uses it as its FrameDelay.
    const int lastDelay = images.back().DelayMs;
    doc.FrameDelays.clear();
    if (ext == ".GIF")
        for (const TOpenedImage& image : images) doc.FrameDelays.push_back(image.DelayMs);
    const std::string note = images[0].Note;
    TLayerStack& layers = doc.Pic.Layers;
    layers = TLayerStack();
    for (std::size_t i = 0; i < images.size(); ++i) {
        TLayer layer;
        // The bitmap is moved in before the name is chosen, because an icon layer is named after
        // its own size, such as "32x32". Frames and pages are numbered from 0.
        layer.Bitmap = std::move(images[i].Bitmap);
        if (images[i].Layer) {
            const TPictureLayer& info = *images[i].Layer;
            layer.Name = info.Name;
            layer.PosX = info.Left;
            layer.PosY = info.Top;
            layer.Visible = info.Visible;
            layer.Opacity = std::clamp(info.Opacity, 0, 255);
            // A mode outside 0 to 37 becomes 0, which is Normal, and opacity is likewise forced
            // into 0 to 255, so values from a file cannot leave the ranges used in blending.
            layer.BlendMode = info.BlendMode >= 0 && info.BlendMode < kBlendModeCount ? info.BlendMode : 0;
        } else if (!multi)
            layer.Name = "Background";
        else if (ext == ".ICO")
            layer.Name = std::to_string(layer.Width()) + "x" + std::to_string(layer.Height());
        else if (ext == ".GIF")
            layer.Name = "Frame " + std::to_string(i);
        else
            layer.Name = "Page " + std::to_string(i);
        layers.Append(std::move(layer));
    }
    // The caller's flag counts only for GIF and video names; for other files it is dropped.
    doc.Animated = (ext == ".GIF" || IsVideoFormat(doc.FileName)) && animated;
    // 7.
    doc.Open = true;
    // The document becomes active only now that all its layers exist.
    FActive = doc.Slot;
    // 8. The fitted zoom, not limited below.
    doc.SetZoomDirect(InitialZoom(doc.Pic.Width(), doc.Pic.Height(), Options.WindowWidth, Options.WindowHeight));
    // 9.
    if (doc.Animated) doc.FrameDelay = lastDelay;
    // 10.
    layers.SetCurrentIndex(0);
    layers[0].Locked = true;
    // 11.
    doc.SetTool(Options.CurrentTool);
    // 12.
    doc.RecordAction(doc.FileName, false);
    // 13.
    doc.Modified = false;
    // The flag is lowered before the refresh, so tab changes that the host triggers while
    // rebuilding are handled again.
    FCreating = false;
    Refresh();
    // What the reader had to say about the file (how many frames of a video were taken).
    if (!note.empty() && FHost) FHost->Notice(FileNameOnly(doc.FileName) + ": " + note);
}

std::vector<TPictureImage> TDocumentTable::ImagesForSaving(const std::string& path, TLayerBitmap flattened,
                                                           const TPicSheet& doc) {
    std::vector<TPictureImage> images;
    // Formats without layers get just the flattened picture.
    if (!FormatKeepsLayers(path)) {
        images.push_back({std::move(flattened), 0});
        return images;
    }
    // Photoshop files hold the merged picture besides the layers; DCX pages are the layers.
    if (UpperExtension(path) == ".PSD") images.push_back({std::move(flattened), 0});
    const TLayerStack& layers = doc.Pic.Layers;
    for (int i = 0; i < layers.Count(); ++i) {
        const TLayer& layer = layers[i];
        // Mask layers are not written. With three layers, one of them a mask, a .PSD target gets
        // three images (the merged one first, then two layers), while another layered format gets
        // two.
        if (layer.IsMask) continue;
        TPictureImage image{layer.Bitmap, 0};
        image.Layer = TPictureLayer{layer.Name, layer.PosX, layer.PosY, layer.Visible, layer.Opacity, layer.BlendMode};
        images.push_back(std::move(image));
    }
    return images;
}

TPicSheet* TDocumentTable::CreatePicture(const std::string& name, long long width, long long height,
                                         long long resolution, bool transparent) {
    // A size of zero or less yields null instead of an exception, and no slot is used.
    if (width <= 0 || height <= 0) return nullptr;
    resolution = std::max(resolution, 1LL);
    // The dialog's edits take up to ten digits: each factor is capped just past the largest
    // side before multiplying, so the products cannot overflow and oversize is still refused.
    const auto cap = [](long long v) { return std::min<long long>(v, kMaxRasterSide + 1LL); };
    // The resolution multiplies both sides: 8 x 6 at resolution 4 makes a 32 x 24 picture.
    const std::int64_t w = cap(width) * cap(resolution), h = cap(height) * cap(resolution);
    // Checking the size before BuildDocument means a refused size leaves no slot taken and
    // FCreating untouched.
    CheckRasterSize(w, h);
    TPicSheet& doc = BuildDocument(name);
    doc.Pic = TPicture(int(w), int(h));
    TLayer& base = doc.Pic.Layers[0];
    if (transparent) base.Bitmap.Alpha.FillBytes(0);
    base.Name = "Background";
    doc.Pic.Layers.SetCurrentIndex(0);
    base.Locked = true;
    doc.SetTool(Options.CurrentTool);
    doc.Open = true;
    doc.UpdateCaption();
    // The first history entry carries the picture's name. Modified is cleared after it, so a new
    // picture counts as unchanged whatever the recording did to the flag.
    doc.RecordAction(name, false);
    doc.Modified = false;
    FCreating = false;
    FActive = doc.Slot;
    Refresh();
    return &doc;
}

// For callers that took a document from BuildDocument and filled it themselves. It does not set
// Open; it activates the slot and lets TabsChange work again.
void TDocumentTable::FinishBuilding(TPicSheet& doc) {
    FCreating = false;
    FActive = doc.Slot;
    Refresh();
}

void TDocumentTable::TabsChange(int slot) {
    if (FCreating) return;
    // A slot that is not in use leaves no document active. Otherwise the tool chosen in the
    // program is handed to the document now shown, as tools are set per document.
    FActive = InUse(slot) ? slot : -1;
    if (TPicSheet* doc = Active()) doc->SetTool(Options.CurrentTool);
    Refresh();
}

// --- saving

void TDocumentTable::WritePicture(TPicSheet& doc, const std::string& path) {
    if (!Files.Write) throw ELumivraError("Pictures cannot be written: no picture writer is installed.");
    // The flattened picture is passed for every format; the default writer adds the layers itself
    // through ImagesForSaving.
    Files.Write(path, FlattenForSaving(doc.Pic.Layers), doc);
}

bool TDocumentTable::Save() { return Active() ? Save(*Active()) : false; }
bool TDocumentTable::SaveAs() { return Active() ? SaveAs(*Active()) : false; }

// A picture read from a web address has no file to write back to: it is saved like a new
// picture.
static bool IsWebAddress(const std::string& name) { return name.find("http") != std::string::npos; }

bool TDocumentTable::Save(TPicSheet& doc) {
    std::string target = doc.FileName;
    std::string ext = IsWebAddress(target) ? std::string() : UpperExtension(target);
    // A name without an extension, or a web address, has no file behind it, so the host must
    // supply a path.
    if (ext.empty()) {
        // A new picture: its name is not a file yet. The chosen name is used for this
        // save only; the document keeps its name.
        if (!FHost) return false;
        auto chosen = FHost->AskSaveFileName(doc, "Save File", doc.FileName);
        if (!chosen) return false;
        target = *chosen;
        ext = UpperExtension(target);
    }
    bool saved = false;
    if (!IsMultiImageExtension(ext)) {
        WritePicture(doc, target);
        saved = true;
    } else {
        // Multi-image targets are written by the host's dialog, so without a host nothing is
        // saved.
        saved = FHost && FHost->MultiImageSave(doc, target);
    }
    // Modified is cleared only after success; a cancelled dialog keeps the picture marked as
    // changed, and a throwing writer never gets here.
    if (saved) doc.Modified = false;
    doc.UpdateCaption();
    return saved;
}

// Writes to the chosen path while FileName stays as it is. chosenName is optional and is filled
// only when the picture was written, so a caller can tell which file now holds it. Declining to
// overwrite returns false, just like cancelling.
bool TDocumentTable::SaveAs(TPicSheet& doc, std::string* chosenName) {
    if (!FHost) return false;
    auto chosen = FHost->AskSaveFileName(doc, "", doc.FileName);
    if (!chosen) return false;
    if (Options.ShowFileExists && Files.Exists && Files.Exists(*chosen) &&
        !FHost->Confirm("File:" + *chosen + " already exists. Save it anyway?"))
        return false;
    bool saved = true;
    if (!IsMultiImageExtension(UpperExtension(*chosen)))
        WritePicture(doc, *chosen);
    else
        saved = FHost->MultiImageSave(doc, *chosen);
    if (saved && chosenName) *chosenName = *chosen;
    return saved;
}

void TDocumentTable::SaveAll() {
    // Goes by slot rather than tab order and takes each open document, changed or not. One without
    // a file name to write to is made active first, so the dialog is about the picture on screen.
    for (int slot = 0; slot < kDocumentSlots; ++slot) {
        TPicSheet* doc = Document(slot);
        if (!doc || !doc->Open) continue;
        const std::string ext = IsWebAddress(doc->FileName) ? std::string() : UpperExtension(doc->FileName);
        if (ext.empty()) {
            FActive = slot;
            Refresh();
            SaveAs(*doc);
        } else if (IsMultiImageExtension(ext)) {
            if (FHost) FHost->MultiImageSave(*doc, doc->FileName);
        } else {
            WritePicture(*doc, doc->FileName);
        }
        doc->UpdateCaption();
    }
}

// --- closing

bool TDocumentTable::Destroy(int slot) {
    TPicSheet* doc = Document(slot);
    // An empty or invalid slot counts as closed.
    if (!doc) return true;
    // 1.
    if (OnStopAnimation) OnStopAnimation();
    // 2. A picture whose changes were not written stays open: on Cancel, and on Yes unless
    // "Save as" wrote it (a failed write throws before anything is released).
    if (Options.ShowChangesNotSaved && doc->Modified && FHost) {
        if (FActive != slot) {
            // The question is about the picture shown.
            FActive = slot;
            Refresh();
        }
        switch (FHost->AskYesNoCancel("Picture:" + doc->FileName + " not saved. Save it before close?")) {
        case TAnswer::Yes:
            if (!SaveAs(*doc)) return false;
            break;
        case TAnswer::No: break;
        case TAnswer::Cancel: return false;
        }
    }
    // 3.
    doc->WorkCopy = TRaster();
    doc->History.Clear();
    // The sheet is marked closed and taken out of FActive before the refresh, while the object
    // still exists. The host thus stops showing it before the reset below frees it.
    doc->Open = false;
    if (FActive == slot) FActive = -1;
    Refresh();
    // 4.
    FSlots[std::size_t(slot)].reset();
    FTabOrder.erase(std::remove(FTabOrder.begin(), FTabOrder.end(), slot), FTabOrder.end());
    return true;
}

bool TDocumentTable::Close() {
    if (FActive < 0) return true;
    const int slot = FActive;
    const auto it = std::find(FTabOrder.begin(), FTabOrder.end(), slot);
    // Destroy erases the entry and invalidates the iterator, so the position is kept as a number.
    // With tabs 0, 2, 5, closing slot 2 at position 1 activates slot 5, which moves into its
    // place; closing slot 5 at position 2 is limited to position 1 and activates slot 2.
    const std::ptrdiff_t tab = it - FTabOrder.begin();
    if (!Destroy(slot)) {
        Refresh();
        return false;
    }
    if (FTabOrder.empty())
        FActive = -1;
    else
        FActive = FTabOrder[std::size_t(std::min<std::ptrdiff_t>(tab, std::ptrdiff_t(FTabOrder.size()) - 1))];
    Refresh();
    return true;
}

bool TDocumentTable::CloseAll() {
    // Stops at the first picture the user keeps and makes it active. Those closed before it stay
    // closed, so false can mean that only part of the pictures is left.
    for (int slot = 0; slot < kDocumentSlots; ++slot)
        if (InUse(slot) && !Destroy(slot)) {
            FActive = slot;
            Refresh();
            return false;
        }
    FActive = -1;
    Refresh();
    return true;
}

} // namespace lumivra
