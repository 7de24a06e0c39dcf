#pragma once
// Making the program the desktop's default application for picture file types, the
// freedesktop way: "[Default Applications]" lines of the user's mimeapps.list name the
// program's desktop entry for each MIME type. What a type defaulted to before is kept in the
// association file's "Files Properties" section, so that giving the type up hands it back.
#include <string>
#include <vector>

namespace lumivra {

struct TFileTypeExtension {
    std::string Ext;          // without the dot
    std::string Description;  // "GIF Image"
    std::string MimeType;     // "image/gif"
};

// One box of the Options window's list.
struct TFileType {
    std::string Item;  // "GIF (*.gif)"
    std::vector<TFileTypeExtension> Extensions;  // in the order they are processed
};

// The 11 file types, 22 extensions in all.
const std::vector<TFileType>& FileTypes();
// Every MIME type of the list, once each, in list order.
std::vector<std::string> FileTypeMimeTypes();

inline constexpr const char* kDefaultApplications = "Default Applications";
inline constexpr const char* kFilesProperties = "Files Properties";

struct TAssociationFiles {
    std::string MimeApps;  // the user's mimeapps.list
    std::string Records;   // the association file (".db")
    std::string DesktopId = "lumivra.desktop";
    // Folders of desktop entries (user's first), to find the name and icon of the program a
    // type defaulted to before.
    std::vector<std::string> ApplicationDirs;
};

// The first desktop id of a "[Default Applications]" value ("a.desktop;b.desktop;" -> a.desktop).
std::string FirstDesktopId(const std::string& value);

// For each file type, whether every MIME type of it defaults to the program now.
std::vector<bool> HeldFileTypes(const TAssociationFiles& files);

struct TAssociationChange {
    std::string MimeType;
    std::string From, To;  // "[Default Applications]" values; "" = no line
};

// The association pass, one flag per file type (missing flags count as unchecked). For each
// extension in list order:
// - checked: unless the program already was the type's default, the default it had (the
//   whole value, "" for none) goes to "<ext>_run_with", that program's icon and name to
//   "<ext>_icon" and "<ext>_desc"; then the program becomes the default.
// - unchecked: only when the program was the default, the type is handed back to
//   "<ext>_run_with" (an empty record removes the line, so the system's choice applies).
// A type the user gave to another program meanwhile is left alone. Files are written only
// when they change. Returns the changed MIME types.
std::vector<TAssociationChange> RunAssociationPass(const std::vector<bool>& checked, const TAssociationFiles& files);

// A desktop entry's key ("Icon", "Name") from the first folder that holds the entry.
std::string DesktopEntryValue(const std::string& desktopId, const std::string& key,
                              const std::vector<std::string>& dirs);

} // namespace lumivra
