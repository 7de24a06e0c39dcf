/*
 * Checks the way from a folder of modules to a list of plug-ins in three stages: ParsePipl turns
 * the bytes of one resource into a TPSPluginInfo, FindPeResources finds such resources inside a
 * module, and TPSPluginList scans folders and joins the two. The first two stages work on byte
 * vectors made in memory, which are also cut short and damaged on purpose. The list tests write
 * modules into a temporary folder that goes away with the test. Where they were built, real
 * Windows modules are scanned as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PeTestFiles.h"
#include "core/plugins/PeResources.h"
#include "core/plugins/PluginList.h"

namespace fs = std::filesystem;
using namespace lumivra;
using namespace lumivra::test;

namespace {

// Starts from a fresh info each time, so a field that the resource does not mention shows its
// default.
TPSPluginInfo Parse(const TBytes& pipl) {
    TPSPluginInfo info;
    ParsePipl(pipl, info);
    return info;
}

// Turns key numbers into the bit mask kept in Present: keys 1, 2 and 3 give 2 + 4 + 8 = 14.
std::uint16_t Bits(std::initializer_list<int> keys) {
    std::uint16_t b = 0;
    for (int k : keys) b = std::uint16_t(b | (1u << k));
    return b;
}

// A folder of its own for each test, removed with its contents when the object goes out of scope,
// also after a failed ASSERT.
class TTempDir {
public:
    TTempDir() {
        // The template must be a writable string, because mkdtemp puts the final name in place of
        // the X letters.
        std::string pattern = (fs::temp_directory_path() / "lumivra-plugins-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~TTempDir() {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, which in a
        // destructor would end the program.
        fs::remove_all(Path, ec);
    }
    void Write(const std::string& relative, const TBytes& bytes) const {
        const fs::path p = fs::path(Path) / relative;
        // Makes the folders on the way, so a test can write Sub/Deeper/y.8bf in one call.
        fs::create_directories(p.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a scan reads it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string Path;
};

std::vector<std::string> Names(const TPSPluginList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.Count(); ++i) names.push_back(list[i].Name);
    return names;
}

} // namespace

TEST(ParsePipl, ReadsEveryKnownProperty) {
    // Seven filter cases of four bytes each. The values 1 to 28 all differ, so a shifted read
    // shows: case 0 is 1 to 4 and case 6 starts at 6 * 4 + 1 = 25.
    TBytes fici(28);
    for (std::size_t i = 0; i < fici.size(); ++i) fici[i] = std::uint8_t(i + 1);
    const auto info = Parse(MakePipl({
        {Code("kind"), U32Bytes(Code("8BFM"))},
        {Code("vers"), {0x00, 0x00, 0x04, 0x00}},
        {Code("name"), Pascal("Invert", 8)},
        {Code("catg"), Pascal("Tests", 8)},
        {Code("wx86"), Str(std::string("Main\0\0\0\0", 8))},
        {Code("mode"), {0x08, 0x00, 0x00, 0x00}},
        {Code("fici"), fici},
        {Code("enbl"), Str(std::string("in (PSHOP_ImageMode, RGBMode)\0\0\0", 32))},
        {Code("prty"), U32Bytes(1)},
    }));
    // Eight of the nine properties have a bit of their own, while prty is passed over without one.
    EXPECT_EQ(info.Present, 0xFF);
    EXPECT_EQ(info.Kind, 0);
    EXPECT_EQ(info.Version, 0x00000400);  // its four bytes reversed
    EXPECT_EQ(info.Name, "Invert");
    EXPECT_EQ(info.Category, "Tests");
    EXPECT_EQ(info.EntryPoint, "Main");
    EXPECT_EQ(info.Mode, 8u);
    EXPECT_EQ(info.EnableInfo, "in (PSHOP_ImageMode, RGBMode)");
    EXPECT_EQ(info.FilterCases[0], (TFilterCaseInfo{1, 2, 3, 4}));
    EXPECT_EQ(info.FilterCases[6], (TFilterCaseInfo{25, 26, 27, 28}));
    // The resource does not say which file it came from. The name is filled in when a list adds
    // the file.
    EXPECT_TRUE(info.FileName.empty());
}

TEST(ParsePipl, PresentBitsAndKinds) {
    struct Case {
        const char* what;
        TBytes pipl;
        std::uint16_t present;
        std::int8_t kind;
    };
    // A kind that is present but unknown sets its bit and gives -1, while a missing kind leaves 0
    // and no bit. An unknown key is stepped over and the property after it is still read. A count
    // of zero or less reads nothing, even though a property follows.
    const Case cases[] = {
        {"name, catg, wx86 and prty",
         MakePipl({{Code("name"), Pascal("A", 4)}, {Code("catg"), Pascal("B", 4)},
                   {Code("wx86"), Str(std::string("C\0\0\0", 4))}, {Code("prty"), U32Bytes(0)}}),
         Bits({1, 2, 3}), 0},
        {"format module", MakePipl({{Code("kind"), U32Bytes(Code("8BIF"))}}), Bits({0}), 4},
        {"selection module", MakePipl({{Code("kind"), U32Bytes(Code("8BSM"))}}), Bits({0}), 1},
        {"unknown kind", MakePipl({{Code("kind"), U32Bytes(Code("8BXX"))}}), Bits({0}), -1},
        {"unknown key", MakePipl({{Code("abcd"), U32Bytes(7)}, {Code("mode"), U32Bytes(1)}}), Bits({6}), 0},
        {"count 0", MakePipl({{Code("name"), Pascal("A", 4)}}, 0), 0, 0},
        {"negative count", MakePipl({{Code("name"), Pascal("A", 4)}}, -3), 0, 0},
    };
    for (const Case& c : cases) {
        const auto info = Parse(c.pipl);
        EXPECT_EQ(info.Present, c.present) << c.what;
        EXPECT_EQ(info.Kind, c.kind) << c.what;
    }
}

TEST(ParsePipl, StringRules) {
    // Length byte 5, five letters, two zero bytes.
    EXPECT_EQ(Parse(MakePipl({{Code("name"), {5, 'H', 'e', 'l', 'l', 'o', 0, 0}}})).Name, "Hello");
    // This string has no length byte and ends at its first zero, so the padding is not part of the
    // name.
    EXPECT_EQ(Parse(MakePipl({{Code("wx86"), Str(std::string("ABCDEFGHIJ\0\0", 12))}})).EntryPoint, "ABCDEFGHIJ");
    const std::string longName(100, 'x');
    EXPECT_EQ(Parse(MakePipl({{Code("wx86"), Str(longName + std::string(4, '\0'))}})).EntryPoint, longName);
    // The length byte is taken as stored even when the property's length is shorter.
    const auto info = Parse(MakePipl({{Code("catg"), {6, 'F', 'i', 'l'}, 4}, {Code("name"), {2, 't', 'e', 0}}}));
    EXPECT_EQ(info.Category.substr(0, 3), "Fil");
    EXPECT_EQ(info.Category.size(), 6u);
    EXPECT_EQ(info.Name, "te");
    // A key present twice: the later value wins.
    EXPECT_EQ(Parse(MakePipl({{Code("name"), Pascal("One", 4)}, {Code("name"), Pascal("Two", 4)}})).Name, "Two");
}

TEST(ParsePipl, FilterCaseLengths) {
    // Of the 40 bytes the first 28 fill the seven cases and the rest is ignored. The 6 bytes fill
    // case 0 and half of case 1, and what is missing stays zero.
    TBytes longer(40, 7), shorter{1, 2, 3, 4, 5, 6};
    auto info = Parse(MakePipl({{Code("fici"), longer}}));
    for (const auto& c : info.FilterCases) EXPECT_EQ(c, (TFilterCaseInfo{7, 7, 7, 7}));
    info = Parse(MakePipl({{Code("fici"), shorter}}));
    EXPECT_EQ(info.FilterCases[0], (TFilterCaseInfo{1, 2, 3, 4}));
    EXPECT_EQ(info.FilterCases[1], (TFilterCaseInfo{5, 6, 0, 0}));
    EXPECT_EQ(info.FilterCases[2], TFilterCaseInfo{});
}

TEST(ParsePipl, DamagedResourcesKeepWhatWasRead) {
    const TBytes full = MakePipl({{Code("name"), Pascal("Name", 8)},
                                  {Code("kind"), U32Bytes(Code("8BIF"))},
                                  {Code("catg"), Pascal("Category", 12)}});
    // Every truncation parses without reading past the end.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        TBytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        // Asks for storage no larger than the cut, so that a read past the end leaves the
        // allocation and a memory checker can see it.
        cut.shrink_to_fit();
        Parse(cut);
    }
    // The second property claims 2^31 bytes: the first is kept, the parse ends there.
    const auto info = Parse(MakePipl({{Code("name"), Pascal("Kept", 8)}, {Code("catg"), Pascal("X", 4), 0x7FFFFFF0}}));
    EXPECT_EQ(info.Name, "Kept");
    // More properties counted than present.
    EXPECT_EQ(Parse(MakePipl({{Code("name"), Pascal("Only", 8)}}, 1000000)).Name, "Only");
}

TEST(PeResources, FindsPiplResourcesOf32And64BitModules) {
    for (bool pe64 : {false, true}) {
        // Both resources must come back in the order they were given, for the 32-bit and the
        // 64-bit header alike.
        const auto pe = MakePe({MakeFilterPipl("First", "Cat", "Main1"), MakeFilterPipl("Second", "Cat", "Main2")}, pe64);
        const auto found = FindPeResources(pe.Bytes, "PIPL");
        ASSERT_EQ(found.size(), 2u) << pe64;
        TPSPluginInfo a, b;
        ParsePipl(found[0], a);
        ParsePipl(found[1], b);
        EXPECT_EQ(a.Name, "First");
        EXPECT_EQ(b.EntryPoint, "Main2");
        EXPECT_EQ(FindPeResources(pe.Bytes, "pipl").size(), 2u);  // type names ignore case
    }
}

TEST(PeResources, HostileModulesGiveNothingAndNeverCrash) {
    const auto good = MakePe({MakeFilterPipl("A", "B", "C"), MakeFilterPipl("D", "E", "F")});
    // Every truncation.
    for (std::size_t n = 0; n < good.Bytes.size(); ++n) {
        TBytes cut(good.Bytes.begin(), good.Bytes.begin() + std::ptrdiff_t(n));
        cut.shrink_to_fit();
        // How many resources survive depends on where the cut falls, so only the upper bound is
        // fixed.
        EXPECT_LE(FindPeResources(cut, "PIPL").size(), 2u);
    }
    // One 32-bit word overwritten at a given place, with the number of resources that should still
    // be found.
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::size_t expected;
    };
    // A resource directory has a header of 16 bytes, and its entries follow. Each entry is 8
    // bytes: the name or id, then at +4 the offset.
    const std::size_t nameEntry0 = good.NameDirectory + 16;
    // The high bit 0x80000000 marks an offset as leading to another directory, or a name as text.
    // Damage to the first name entry or its data costs that resource alone and leaves 1, while
    // damage higher up, in the headers or the type entry, leaves 0. An oversized raw size does no
    // harm, because the data still lies inside the file. The entries pointing back to a directory
    // above must not send the search round in circles.
    const Damage damages[] = {
        {"header offset past the end", 0x3C, 0xFFFFFFF0u, 0},
        {"unknown optional header", good.OptionalHeader, 0x1234, 0},
        {"section data past the end", good.SectionTable + 20, 0x7FFFFFF0u, 0},
        {"section raw size huge (the data is still inside the file)", good.SectionTable + 16, 0xFFFFFFFFu, 2},
        {"PIPL type entry out of range", good.PiplTypeEntry + 4, 0x80000000u | 0x7FFFFFF0u, 0},
        {"PIPL type name out of range", good.PiplTypeEntry, 0x80000000u | 0x00FFFFF0u, 0},
        {"name directory points at itself", nameEntry0 + 4,
         0x80000000u | std::uint32_t(good.NameDirectory - good.Resources), 1},
        {"name entry points at the root", nameEntry0 + 4, 0x80000000u, 1},
        {"name entry is data, not a directory", nameEntry0 + 4, 0x10, 1},
        {"resource size huge", good.DataEntries[0] + 4, 0xFFFFFFF0u, 1},
        {"resource address out of range", good.DataEntries[0], 0xFFFFFF00u, 1},
        {"huge entry counts", good.NameDirectory + 12, 0xFFFFFFFFu, 0},
    };
    for (const Damage& d : damages) {
        // Each damage is applied to a fresh copy, so the cases do not add up.
        TBytes bytes = good.Bytes;
        PutU32(bytes, d.at, d.value);
        EXPECT_EQ(FindPeResources(bytes, "PIPL").size(), d.expected) << d.what;
    }
    // Not a module at all.
    EXPECT_TRUE(FindPeResources(Str("This is not a module"), "PIPL").empty());
    // Random damage: any result, no crash (the sanitizer build checks the reads).
    std::uint32_t seed = 1;
    for (int i = 0; i < 3000; ++i) {
        TBytes bytes = good.Bytes;
        for (int k = 0; k < 4; ++k) {
            // The fixed seed makes the same damage on each run, so a failure can be repeated. The
            // place comes from the bits above the lowest eight and the new value from the top
            // byte.
            seed = seed * 134775813u + 1;
            bytes[(seed >> 8) % bytes.size()] = std::uint8_t(seed >> 24);
        }
        for (const auto& r : FindPeResources(bytes, "PIPL")) {
            TPSPluginInfo info;
            ParsePipl(r, info);
        }
    }
}

TEST(PluginList, ScanOrderExtensionsAndSubFolders) {
    TTempDir dir;
    // The plug-in is named after its path, so the names in the list show which files were read and
    // in what order.
    auto module = [](const std::string& name) { return MakePe({MakeFilterPipl(name, "Cat", "Main")}).Bytes; };
    dir.Write("b.8bf", module("b"));
    dir.Write("A.8BF", module("A"));
    dir.Write("c.8Bf", module("c"));
    dir.Write("d.dll", module("not a plug-in extension"));
    // The extension fits but the content does not, so this file must add no entry and not stop the
    // scan.
    dir.Write("e.8bf", Str("not a module"));
    dir.Write("Sub/x.8bf", module("Sub/x"));
    dir.Write("Sub/Deeper/y.8bf", module("Sub/Deeper/y"));
    dir.Write("a-sub/z.8bf", module("a-sub/z"));
    dir.Write(".hidden/h.8bf", module("hidden"));
    dir.Write(".dotfile.8bf", module(".dotfile"));
    // A folder with the extension of a plug-in must not be opened as a file.
    fs::create_directories(fs::path(dir.Path) / "folder.8bf");

    // The files of a folder come first, sorted without regard to case, then its sub-folders in the
    // same way: a-sub before Sub, and Sub/x before Sub/Deeper/y. A hidden folder is left out,
    // whereas a file starting with a dot is read.
    const std::vector<std::string> expected{".dotfile", "A", "b", "c", "a-sub/z", "Sub/x", "Sub/Deeper/y"};
    // A slash at the end of the path must not lead to a double slash in the file names.
    for (const std::string& path : {dir.Path, dir.Path + "/"}) {
        TPSPluginList list;
        list.Scan(path, true);
        EXPECT_EQ(Names(list), expected) << path;
        ASSERT_EQ(list.Count(), expected.size());
        EXPECT_EQ(list[1].FileName, dir.Path + "/A.8BF");
        EXPECT_EQ(list[6].FileName, dir.Path + "/Sub/Deeper/y.8bf");
    }
    TPSPluginList flat;
    flat.Scan(dir.Path, false);
    EXPECT_EQ(Names(flat), (std::vector<std::string>{".dotfile", "A", "b", "c"}));
    flat.Scan(dir.Path, false);  // appends again
    EXPECT_EQ(flat.Count(), 8u);

    TPSPluginList none;
    // A folder that does not exist gives an empty list and no exception.
    none.Scan(dir.Path + "/no such folder", true);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(PluginList, LinkedFoldersAreWalkedOnce) {
    TTempDir dir;
    dir.Write("Sub/x.8bf", MakePe({MakeFilterPipl("x", "Cat", "Main")}).Bytes);
    // The link leads from Sub back to the top folder. A scan that followed it without noting where
    // it had been would meet x again and again.
    fs::create_directory_symlink(dir.Path, fs::path(dir.Path) / "Sub" / "loop");
    TPSPluginList list;
    list.Scan(dir.Path, true);
    EXPECT_EQ(Names(list), std::vector<std::string>{"x"});
}

TEST(PluginList, AddFileAndGetInfo) {
    TTempDir dir;
    dir.Write("two.8bf", MakePe({MakeFilterPipl("One", "Cat", "Main1"), MakeFilterPipl("Two", "Cat", "Main2")}).Bytes);
    TPSPluginList list;
    list.AddFile(dir.Path + "/two.8bf");
    // A missing file adds nothing, so the count of 2 comes from the two resources of the one
    // module.
    list.AddFile(dir.Path + "/missing.8bf");
    ASSERT_EQ(list.Count(), 2u);
    TPSPluginInfo info;
    ASSERT_TRUE(list.GetInfo(1, info));
    EXPECT_EQ(info.Name, "Two");
    EXPECT_EQ(info.FileName, dir.Path + "/two.8bf");
    EXPECT_EQ(list[0].FileName, info.FileName);
    // Indices start at 0, so 2 is just past the end and is refused with false.
    EXPECT_FALSE(list.GetInfo(2, info));
}

TEST(PluginList, FindsResourcesOfRealWindowsModules) {
#ifndef LUMIVRA_MINGW_PLUGIN_DIR
    GTEST_SKIP() << "mingw-w64 not found: no Windows test modules were built";
#else
    for (const char* arch : {"i686", "x86_64"}) {
        const std::string folder = std::string(LUMIVRA_MINGW_PLUGIN_DIR) + "/" + arch;
        // An architecture whose modules were not built is passed over, and the other is still
        // tested.
        if (!fs::exists(folder)) continue;
        TPSPluginList list;
        list.Scan(folder, true);
        ASSERT_EQ(list.Count(), 2u) << arch;
        const TPSPluginInfo& first = list[0];
        EXPECT_EQ(first.FileName, folder + "/Mingw Filter.8bf");
        EXPECT_EQ(first.Present, 0xFF);
        EXPECT_EQ(first.Kind, 0);
        EXPECT_EQ(first.Name, "Mingw Invert");
        EXPECT_EQ(first.Category, "Lumivra Tests");
        EXPECT_EQ(first.EntryPoint, "PluginMain");
        EXPECT_EQ(first.EnableInfo, "true");
        EXPECT_EQ(first.Version, 0x00000400);
        EXPECT_EQ(first.Mode, 8u);
        EXPECT_EQ(first.FilterCases[1], (TFilterCaseInfo{1, 1, 8, 0}));
        EXPECT_EQ(list[1].Kind, 4);
        EXPECT_EQ(list[1].Name, "Second");
        EXPECT_EQ(list[1].EntryPoint, "FormatMain");
        // Both entries come from one module with two resources, one a filter and one a format, so
        // they share the file name.
        EXPECT_EQ(list[1].FileName, first.FileName);
    }
#endif
}
