#pragma once
// The table of open documents: 65 slots, the active document, and the operations of the
// main window that create, save and close documents.
//
// Tab order: the table keeps the documents in the order their tabs were created; closing
// the active document makes the tab to its right active (the left one when it was last), as
// a tab control does.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/io/Metadata.h"
#include "core/io/PictureIO.h"
#include "core/picture/DocumentHost.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

constexpr int kDocumentSlots = 65;

// Settings the document operations read (the editor's options).
struct TDocumentOptions {
    bool ShowChangesNotSaved = true;  // ask before closing a changed picture
    bool ShowFileExists = true;       // ask before "Save as" overwrites a file
    bool PreviewsQuality = false;
    int WindowWidth = 1000;           // the main window's size, for the initial zoom
    int WindowHeight = 750;
    std::string CurrentTool = "Selection";  // the main window's current tool name
};

// One image of a file, as the reader hands it over (Bitmap, DelayMs).
using TOpenedImage = TPictureImage;

// Reading and writing picture files. The defaults are ReadPicture and WritePicture of
// core/io (local files); the editor replaces Read to fetch web addresses, tests to use
// pictures in memory.
struct TPictureFileAccess {
    std::function<std::vector<TOpenedImage>(const std::string& path)> Read;
    // Writes a single-image file in the format of the path's extension.
    // picture is the flattened picture, handed over (a writer may keep or move it).
    std::function<void(const std::string& path, TLayerBitmap picture, const TPicSheet& doc)> Write;
    std::function<bool(const std::string& path)> Exists;
    // The EXIF data of a file read (the info list shows it); empty when not set.
    std::function<TExifData(const std::string& path)> ReadExif;
    // The colour profile and EXIF block a save writes back; empty when not set.
    std::function<TPictureMetadata(const std::string& path)> ReadMetadata;
};

// The message given when every slot is in use.
extern const char* const kTooManyDocumentsMessage;

class TDocumentTable {
public:
    explicit TDocumentTable(IDocumentHost* host = nullptr);
    ~TDocumentTable();

    TDocumentOptions Options;
    TPictureFileAccess Files;

    IDocumentHost* Host() const { return FHost; }

    int ActiveIndex() const { return FActive; }
    TPicSheet* Active() const { return FActive >= 0 ? Document(FActive) : nullptr; }
    TPicSheet* Document(int slot) const;  // nullptr for a free slot or a bad index
    bool InUse(int slot) const { return Document(slot) != nullptr; }
    int OpenCount() const;
    bool Creating() const { return FCreating; }
    // Slots in tab order.
    const std::vector<int>& TabOrder() const { return FTabOrder; }

    // Builds an empty document in the lowest free slot (creating flag set, not open) and
    // returns it. With every slot in use: ELumivraError(kTooManyDocumentsMessage), nothing
    // changed.
    TPicSheet& BuildDocument(const std::string& fileName);

    // OpenPicture: reads the file (or web address) and builds its document; it becomes the
    // active one. A file that cannot be read raises the reader's error; the partly built
    // document stays, as a document with an empty picture that is closed like any other.
    TPicSheet& OpenPicture(const std::string& name);
    // The model steps of opening once the images are read (one per image of an icon, GIF
    // or TIFF file; the first only for other files). animated: the reader's answer.
    // metadata: what the file held besides its pixels (kept in the document's write options
    // so that a save writes it back).
    TPicSheet& OpenImages(const std::string& name, std::vector<TOpenedImage> images, bool animated,
                          TExifData exif = {}, TPictureMetadata metadata = {});
    // Fills doc (built with BuildDocument) from the images and finishes it; used by
    // OpenImages and by readers that build the document first. A single-image file whose
    // EXIF data (doc.WriteOptions.Exif) gives an orientation is turned upright here.
    void FinishOpening(TPicSheet& doc, std::vector<TOpenedImage> images, bool animated);
    // Ends the building of a document made with BuildDocument and filled by the caller
    // (scans, screen captures): the creating flag is cleared, the document becomes the
    // active one and the main window is refreshed.
    void FinishBuilding(TPicSheet& doc);

    // "Create" of the New picture dialog: width x resolution by height x resolution, white,
    // alpha 0 when transparent. Returns nullptr (nothing done) when width or height is 0.
    TPicSheet* CreatePicture(const std::string& name, long long width, long long height, long long resolution,
                             bool transparent);

    // TabsChange: the active tab now shows slot (-1: no tab). Ignored while creating.
    void TabsChange(int slot);

    // Returns whether the picture was written (or handed to the multi-image dialog, which
    // answered OK).
    bool Save();            // the active document
    bool SaveAs();          // the active document
    bool Save(TPicSheet& doc);
    // chosen, when given, receives the name the picture was written to.
    bool SaveAs(TPicSheet& doc, std::string* chosen = nullptr);
    void SaveAll();
    // Closing. A changed picture asks "Picture:" + name + " not saved. Save it before
    // close?" with Yes, No and Cancel. Yes runs "Save as": the picture closes only when it
    // was written (a cancelled save dialog, a refused overwrite or a cancelled multi-image
    // dialog keep it open; a failed write throws and keeps it open). Cancel keeps it open.
    // Each returns whether every document it was asked to close is closed; Close All stops
    // at the first picture kept open, which becomes the active document.
    bool Close();           // the active document
    bool CloseAll();
    // Destroys the document in slot (asking to save a changed picture first).
    bool Destroy(int slot);

    // Stops the animation when a document is destroyed (the editor's timer).
    std::function<void()> OnStopAnimation;

    // Helpers shared with other parts of the program.
    static std::string UpperExtension(const std::string& name);  // ".PNG", or "" when none
    static bool IsMultiImageExtension(const std::string& upperExt);
    static std::string FileNameOnly(const std::string& path);
    // The images a file of path's format receives from a document: the flattened picture,
    // or for formats that keep layers (Photoshop, DCX) every layer with its properties.
    static std::vector<TPictureImage> ImagesForSaving(const std::string& path, TLayerBitmap flattened,
                                                      const TPicSheet& doc);
    // The fitted zoom of an opened picture.
    static double InitialZoom(int w, int h, int windowWidth, int windowHeight);

private:
    void Refresh();
    void WritePicture(TPicSheet& doc, const std::string& path);
    IDocumentHost* FHost;
    std::array<std::unique_ptr<TPicSheet>, kDocumentSlots> FSlots;
    std::vector<int> FTabOrder;
    int FActive = -1;
    bool FCreating = false;
};

} // namespace lumivra
