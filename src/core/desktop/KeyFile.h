#pragma once
// A text file of "[Section]" headers and "key=value" lines, as the desktop's mimeapps.list
// and the program's association file are written. Changing a key keeps every other line
// (comments, blank lines, other sections and their order) as it was.
#include <string>
#include <vector>

namespace lumivra {

class TKeyFile {
public:
    TKeyFile() = default;
    explicit TKeyFile(const std::string& text);
    // A missing or unreadable file gives an empty key file.
    static TKeyFile Load(const std::string& path);
    // Writes through a temporary file and a rename, creating the folder when needed.
    void Save(const std::string& path) const;

    std::string Text() const;
    bool Has(const std::string& section, const std::string& key) const;
    // The value of the key's first line in the section ("" when absent). Blanks around the
    // key and the value are not part of them.
    std::string Get(const std::string& section, const std::string& key) const;
    // Replaces the key's first line (later duplicates go), or adds it at the end of the
    // section, adding the section at the end of the file when it is missing. Keys and values
    // must be one line; line breaks in them are dropped.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Removes every line of the key in the section.
    void Remove(const std::string& section, const std::string& key);

private:
    // [begin, end) of the section's lines after its header; begin == npos when absent.
    void Find(const std::string& section, std::size_t& header, std::size_t& end) const;
    std::vector<std::string> FLines;
};

} // namespace lumivra
