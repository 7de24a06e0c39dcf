/*
 * Holds a key file as its plain lines and interprets them anew at each query, with no parsed table
 * to keep in step. Lookups and edits first ask Find for the section's range, then compare keys
 * from the line after the header up to the range's end. Edits touch single lines, which is how
 * comments and unknown text survive. Line ends are normalised: "\r\n" is read as one break, and
 * Text() ends each line with "\n".
 */
#include "core/desktop/KeyFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/io/PictureFormats.h"

namespace lumivra {

namespace {

constexpr std::size_t kNone = std::string::npos;

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == kNone) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool IsHeader(const std::string& line) {
    const std::string t = Trim(line);
    // The length test rejects a lone "[", which is its own first and last character, and keeps the
    // subtraction in HeaderName from wrapping.
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// Call only on a line that IsHeader accepts.
std::string HeaderName(const std::string& line) {
    const std::string t = Trim(line);
    return t.substr(1, t.size() - 2);
}

// The key of a "key=value" line, or "" for comments and other lines.
std::string KeyOf(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') return {};
    const auto eq = t.find('=');
    if (eq == kNone) return {};
    return Trim(t.substr(0, eq));
}

// A break left in a value would split it on the next load, and a second half such as "[X]" would
// open a new section.
std::string OneLine(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }), s.end());
    return s;
}

} // namespace

TKeyFile::TKeyFile(const std::string& text) {
    std::string line;
    std::istringstream in(text);
    // getline gives no extra empty line for a final newline, so files with and without one load
    // alike.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FLines.push_back(line);
    }
}

TKeyFile TKeyFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return TKeyFile(text.str());
}

void TKeyFile::Save(const std::string& path) const {
    const std::filesystem::path p(path);
    // A bare file name has no parent, and create_directories must not be given an empty path.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    const std::string text = Text();
    WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TKeyFile::Text() const {
    std::string out;
    for (const std::string& l : FLines) out += l + '\n';
    return out;
}

// Sets header to the section's header line and end to the next header of whatever name, or to the
// line count. With [A], x=1, [B], section A gives 0 and 2. A second section of the same name is
// not looked at.
void TKeyFile::Find(const std::string& section, std::size_t& header, std::size_t& end) const {
    header = kNone;
    end = kNone;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (!IsHeader(FLines[i])) continue;
        if (header != kNone) {
            end = i;
            return;
        }
        if (HeaderName(FLines[i]) == section) header = i;
    }
    if (header != kNone) end = FLines.size();
}

bool TKeyFile::Has(const std::string& section, const std::string& key) const {
    std::size_t header, end;
    Find(section, header, end);
    if (header == kNone) return false;
    for (std::size_t i = header + 1; i < end; ++i)
        if (KeyOf(FLines[i]) == key) return true;
    return false;
}

std::string TKeyFile::Get(const std::string& section, const std::string& key) const {
    std::size_t header, end;
    Find(section, header, end);
    if (header == kNone) return {};
    // The split is at the first "=", so "a=b=c" has the value "b=c".
    for (std::size_t i = header + 1; i < end; ++i)
        if (KeyOf(FLines[i]) == key) return Trim(FLines[i].substr(FLines[i].find('=') + 1));
    return {};
}

void TKeyFile::Set(const std::string& section, const std::string& key0, const std::string& value) {
    const std::string key = Trim(OneLine(key0));
    const std::string line = key + '=' + OneLine(value);
    std::size_t header, end;
    Find(section, header, end);
    if (header == kNone) {
        // Sets a new section apart with one blank line, unless the file is empty or already ends
        // in one.
        if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.push_back({});
        FLines.push_back('[' + OneLine(section) + ']');
        FLines.push_back(line);
        return;
    }
    bool done = false;
    for (std::size_t i = header + 1; i < end;) {
        if (KeyOf(FLines[i]) == key) {
            if (!done) {
                FLines[i] = line;
                done = true;
            } else {
                // Erasing moves the next line to index i, so end shrinks and i stays; advancing
                // would skip a line.
                FLines.erase(FLines.begin() + std::ptrdiff_t(i));
                --end;
                continue;
            }
        }
        ++i;
    }
    if (done) return;
    // After the section's last non-blank line.
    std::size_t at = end;
    while (at > header + 1 && Trim(FLines[at - 1]).empty()) --at;
    // With [A], a=1, a blank line and [B], the new line goes in at index 2, keeping the blank line
    // before [B].
    FLines.insert(FLines.begin() + std::ptrdiff_t(at), line);
}

// The header stays even when its last key goes.
void TKeyFile::Remove(const std::string& section, const std::string& key) {
    std::size_t header, end;
    Find(section, header, end);
    if (header == kNone) return;
    for (std::size_t i = header + 1; i < end;) {
        if (KeyOf(FLines[i]) == key) {
            FLines.erase(FLines.begin() + std::ptrdiff_t(i));
            --end;
        } else {
            ++i;
        }
    }
}

} // namespace lumivra
