/*
 * Moves picture MIME types to the program and back by editing two key files: the user's
 * mimeapps.list and a record of earlier defaults. A pass decides on an unedited copy of the
 * defaults, applies its edits to a second copy, and saves each file only when its text has
 * changed. The table of file types drives all of it, so its row order is also the order of the
 * flags passed in and of the answers given back. Only the first desktop id of a default counts
 * when asking whether the program holds a type.
 */
#include "core/desktop/FileAssociations.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/desktop/KeyFile.h"

namespace lumivra {

const std::vector<TFileType>& FileTypes() {
    // No MIME type may stand under two file types. Each box then controls its own lines of
    // mimeapps.list, and a checked and an unchecked box cannot overwrite each other within one
    // pass.
    static const std::vector<TFileType> types = {
        {"Bitmap (*.bmp; *.dib; *.rle)",
         {{"bmp", "BMP Image", "image/bmp"}, {"dib", "DIB Image", "image/bmp"}, {"rle", "RLE Image", "image/rle"}}},
        {"GIF (*.gif)", {{"gif", "GIF Image", "image/gif"}}},
        {"JPEG (*.jpg; *.jpeg)", {{"jpg", "JPG Image", "image/jpeg"}, {"jpeg", "JPEG Image", "image/jpeg"}}},
        {"PNG (*.png)", {{"png", "PNG Image", "image/png"}}},
        {"Metafiles (*.emf; *.wmf)",
         {{"wmf", "Metafile Image", "image/wmf"}, {"emf", "Enchanced Metafile Image", "image/emf"}}},
        {"Icons and cursors (*.ico; *.cur)",
         {{"ico", "Icon", "image/vnd.microsoft.icon"}, {"cur", "Cursor Image", "image/x-win-bitmap"}}},
        // The desktop's MIME database knows no type of its own for .pdd: the program's MIME
        // package gives it Photoshop's.
        {"Photoshop PSD, PDD (*.psd; *pdd)",
         {{"psd", "Photoshop Image", "image/vnd.adobe.photoshop"}, {"pdd", "Photoshop Image", "image/vnd.adobe.photoshop"}}},
        {"Jpeg2000 (*.jp2; *.j2k)",
         {{"j2k", "JPEG 2000 Image", "image/x-jp2-codestream"}, {"jp2", "JPEG 2000 Image", "image/jp2"}}},
        {"TIFF (*.tiff; *.tif)", {{"tif", "TIFF Image", "image/tiff"}, {"tiff", "TIFF Image", "image/tiff"}}},
        {"GUMP (*.xcf)", {{"xcf", "GUMP Image", "image/x-xcf"}}},
        {"Video (*.avi; *.mpg; *.mpeg; *.wmv)",
         {{"wmv", "Video", "video/x-ms-wmv"}, {"mpg", "Video", "video/mpeg"}, {"mpeg", "Video", "video/mpeg"},
          {"avi", "Video", "video/x-msvideo"}}},
    };
    return types;
}

std::vector<std::string> FileTypeMimeTypes() {
    // Extensions share types (bmp and dib are both image/bmp), so the 22 extensions give 17
    // entries.
    std::vector<std::string> out;
    for (const TFileType& t : FileTypes())
        for (const TFileTypeExtension& e : t.Extensions)
            if (std::find(out.begin(), out.end(), e.MimeType) == out.end()) out.push_back(e.MimeType);
    return out;
}

// Without a ";" the find gives npos and the whole value is taken. " a.desktop ;b.desktop" is cut
// to " a.desktop ", then trimmed to "a.desktop"; an empty or blank first item gives "".
std::string FirstDesktopId(const std::string& value) {
    std::string id = value.substr(0, value.find(';'));
    const auto b = id.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    id = id.substr(b);
    return id.substr(0, id.find_last_not_of(" \t") + 1);
}

std::string DesktopEntryValue(const std::string& desktopId, const std::string& key,
                              const std::vector<std::string>& dirs) {
    // Desktop ids are plain file names; anything that could leave the folder is not looked up.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId == "." || desktopId == "..")
        return {};
    for (const std::string& dir : dirs) {
        const std::string path = dir + "/" + desktopId;
        std::error_code ec;
        // The error code keeps a missing or unreadable folder from throwing. The search ends at
        // the first folder holding the entry, even if the key is absent there, so a user's entry
        // hides the system's.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        return TKeyFile::Load(path).Get("Desktop Entry", key);
    }
    return {};
}

std::vector<bool> HeldFileTypes(const TAssociationFiles& files) {
    const TKeyFile mime = TKeyFile::Load(files.MimeApps);
    std::vector<bool> held;
    for (const TFileType& t : FileTypes()) {
        // One extension that defaults to another program is enough to make the whole box count as
        // not held.
        bool all = true;
        for (const TFileTypeExtension& e : t.Extensions)
            all = all && FirstDesktopId(mime.Get(kDefaultApplications, e.MimeType)) == files.DesktopId;
        held.push_back(all);
    }
    return held;
}

std::vector<TAssociationChange> RunAssociationPass(const std::vector<bool>& checked, const TAssociationFiles& files) {
    const TKeyFile before = TKeyFile::Load(files.MimeApps);
    TKeyFile mime = before;
    TKeyFile records = TKeyFile::Load(files.Records);
    const std::string recordsBefore = records.Text();

    // Decisions are taken on the defaults as they were before the pass, so that a second
    // extension of the same MIME type (jpg, jpeg) keeps the record of the first.
    auto heldBefore = [&](const std::string& type) {
        return FirstDesktopId(before.Get(kDefaultApplications, type)) == files.DesktopId;
    };
    const auto& types = FileTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        // A flag list shorter than the table leaves the remaining types unchecked.
        const bool on = i < checked.size() && checked[i];
        for (const TFileTypeExtension& e : types[i].Extensions) {
            const std::string runWith = e.Ext + "_run_with", icon = e.Ext + "_icon", desc = e.Ext + "_desc";
            if (on) {
                // With both jpg and jpeg checked, each records the same earlier viewer. Testing
                // the edited copy instead would find image/jpeg already taken at jpeg and leave
                // "jpeg_run_with" unwritten, and a later hand-back, where the last extension wins,
                // would remove the line.
                if (!heldBefore(e.MimeType)) {
                    const std::string previous = before.Get(kDefaultApplications, e.MimeType);
                    const std::string id = FirstDesktopId(previous);
                    records.Set(kFilesProperties, runWith, previous);
                    records.Set(kFilesProperties, icon, DesktopEntryValue(id, "Icon", files.ApplicationDirs));
                    records.Set(kFilesProperties, desc, DesktopEntryValue(id, "Name", files.ApplicationDirs));
                }
                mime.Set(kDefaultApplications, e.MimeType, files.DesktopId);
            } else if (heldBefore(e.MimeType)) {
                // The record stays in the file after the hand-back; the next takeover overwrites
                // it.
                const std::string previous = records.Get(kFilesProperties, runWith);
                // A record naming this program would keep the type: hand it to the system.
                if (previous.empty() || FirstDesktopId(previous) == files.DesktopId)
                    mime.Remove(kDefaultApplications, e.MimeType);
                else
                    mime.Set(kDefaultApplications, e.MimeType, previous);
            }
        }
    }

    std::vector<TAssociationChange> changes;
    for (const std::string& type : FileTypeMimeTypes()) {
        // An absent line and a line with an empty value both give "", so going from one to the
        // other is not reported as a change.
        const std::string from = before.Has(kDefaultApplications, type) ? before.Get(kDefaultApplications, type) : "";
        const std::string to = mime.Has(kDefaultApplications, type) ? mime.Get(kDefaultApplications, type) : "";
        if (from != to) changes.push_back({type, from, to});
    }
    // Records go first: if saving the defaults then throws, the earlier programs are already on
    // disk. The reverse order could leave the program as default with nothing to hand back to.
    if (records.Text() != recordsBefore) records.Save(files.Records);
    if (mime.Text() != before.Text()) mime.Save(files.MimeApps);
    return changes;
}

} // namespace lumivra
