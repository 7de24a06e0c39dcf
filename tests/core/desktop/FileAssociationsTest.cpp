// Default applications in mimeapps.list and the association file's records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/desktop/FileAssociations.h"
#include "core/desktop/KeyFile.h"

using namespace lumivra;

namespace {

// Points all the paths of a pass into a scratch folder, so the tests work there and not on the
// user's own default applications. The helpers load the files anew on each call and so see what is
// on disk.
class TScratch {
public:
    TScratch() {
        // This is null outside a running test, so an object of this class can only be made in a
        // test body, not as a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = std::filesystem::temp_directory_path() /
                ("lumivra_assoc_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath / "applications");
        // The folder "config" is not created here. A test that writes no list of its own also
        // checks that a pass can make the folder along with the file.
        Files.MimeApps = (FPath / "config" / "mimeapps.list").string();
        Files.Records = (FPath / "lumivra.db").string();
        Files.ApplicationDirs = {(FPath / "applications").string()};
    }
    ~TScratch() { std::filesystem::remove_all(FPath); }
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Gives an empty text both for a missing key and for an empty value; HasDefault tells the two
    // apart.
    std::string Default(const std::string& type) const {
        return TKeyFile::Load(Files.MimeApps).Get(kDefaultApplications, type);
    }
    bool HasDefault(const std::string& type) const {
        return TKeyFile::Load(Files.MimeApps).Has(kDefaultApplications, type);
    }
    std::string Record(const std::string& key) const { return TKeyFile::Load(Files.Records).Get(kFilesProperties, key); }
    TAssociationFiles Files;

private:
    std::filesystem::path FPath;
};

// The index is a position in FileTypes(), such as 1 for GIF or 2 for JPEG, and must lie inside the
// table. The same vector serves as check marks for a pass and as the expected answer of
// HeldFileTypes.
std::vector<bool> Only(int index) {
    std::vector<bool> v(FileTypes().size(), false);
    v[std::size_t(index)] = true;
    return v;
}

} // namespace

TEST(KeyFile, ChangesKeepEveryOtherLine) {
    TKeyFile f("# made by hand\n[Added Associations]\nimage/png=a.desktop;\n\n[Default Applications]\n"
               "image/gif = old.desktop\nimage/gif=dup.desktop\ntext/plain=ed.desktop\n\n[Other]\nx=1\n");
    // Of two lines with the same key the first one counts. Setting the key rewrites that line
    // without the spaces around "=" and drops the duplicate, as the expected text below shows.
    EXPECT_EQ(f.Get("Default Applications", "image/gif"), "old.desktop");
    EXPECT_EQ(f.Get("Default Applications", "image/png"), "");  // another section's key
    f.Set("Default Applications", "image/gif", "lumivra.desktop");
    // A new key goes to the end of its section but before the blank line that parts it from the
    // next. A section that does not exist yet is added at the end of the file after a blank line.
    f.Set("Default Applications", "image/jpeg", "lumivra.desktop");
    f.Remove("Default Applications", "text/plain");
    f.Set("Files Properties", "gif_run_with", "old.desktop");
    EXPECT_EQ(f.Text(),
              "# made by hand\n[Added Associations]\nimage/png=a.desktop;\n\n[Default Applications]\n"
              "image/gif=lumivra.desktop\nimage/jpeg=lumivra.desktop\n\n[Other]\nx=1\n\n"
              "[Files Properties]\ngif_run_with=old.desktop\n");
    // Line breaks cannot smuggle in a key or a section.
    TKeyFile g;
    g.Set("S", "k", "v\n[Evil]\nx=1");
    EXPECT_EQ(g.Text(), "[S]\nk=v[Evil]x=1\n");
}

TEST(FileAssociations, TableHasElevenTypesAndTwentyTwoExtensions) {
    std::size_t extensions = 0;
    for (const TFileType& t : FileTypes()) extensions += t.Extensions.size();
    EXPECT_EQ(FileTypes().size(), 11u);
    EXPECT_EQ(extensions, 22u);
    // The order of the table matters, not only its size, because check marks are matched to types
    // by position.
    EXPECT_EQ(FileTypes()[1].Item, "GIF (*.gif)");
    EXPECT_EQ(FileTypes()[0].Extensions[2].Description, "RLE Image");
    EXPECT_EQ(FileTypes()[7].Extensions[0].Ext, "j2k");  // processed before jp2
}

TEST(FileAssociations, CheckingTakesTheTypeAndUncheckingHandsItBack) {
    TScratch s;
    s.Write(s.Files.MimeApps, "[Default Applications]\nimage/gif=viewer.desktop;other.desktop;\ntext/plain=ed.desktop\n");
    s.Write(s.Files.ApplicationDirs[0] + "/viewer.desktop",
            "[Desktop Entry]\nName=Picture Viewer\nIcon=viewer-icon\nExec=viewer %f\n");

    auto changes = RunAssociationPass(Only(1), s.Files);
    // Only types whose default really changed are reported, not all eleven.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].MimeType, "image/gif");
    EXPECT_EQ(s.Default("image/gif"), "lumivra.desktop");
    EXPECT_EQ(s.Default("text/plain"), "ed.desktop");
    // The whole list is recorded as it stood, so that unchecking can put it back unchanged. Icon
    // and description come from the desktop file of its first program.
    EXPECT_EQ(s.Record("gif_run_with"), "viewer.desktop;other.desktop;");
    EXPECT_EQ(s.Record("gif_icon"), "viewer-icon");
    EXPECT_EQ(s.Record("gif_desc"), "Picture Viewer");
    EXPECT_EQ(HeldFileTypes(s.Files), Only(1));

    // Checking again keeps the record of the program held before (not this program).
    RunAssociationPass(Only(1), s.Files);
    // Had the second pass recorded lumivra.desktop here, unchecking would have nothing to hand the
    // type back to.
    EXPECT_EQ(s.Record("gif_run_with"), "viewer.desktop;other.desktop;");

    changes = RunAssociationPass(std::vector<bool>(11, false), s.Files);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(s.Default("image/gif"), "viewer.desktop;other.desktop;");
    EXPECT_EQ(HeldFileTypes(s.Files), std::vector<bool>(11, false));
}

TEST(FileAssociations, TypeWithoutAnEarlierDefaultGoesBackToTheSystem) {
    TScratch s;  // no mimeapps.list at all
    // "jpg" and "jpeg" share the type image/jpeg. When the second one is handled, the default may
    // already be this program, and that must not be recorded as the earlier one.
    RunAssociationPass(Only(2), s.Files);
    EXPECT_EQ(s.Default("image/jpeg"), "lumivra.desktop");
    EXPECT_TRUE(s.HasDefault("image/jpeg"));
    // Both extensions of the type record "no earlier default", not this program.
    EXPECT_EQ(s.Record("jpg_run_with"), "");
    EXPECT_EQ(s.Record("jpeg_run_with"), "");
    // Record gives an empty text for a missing key too, so Has is needed to show that the empty
    // record was really written.
    EXPECT_TRUE(TKeyFile::Load(s.Files.Records).Has(kFilesProperties, "jpeg_run_with"));
    // An empty vector counts as all types unchecked.
    RunAssociationPass({}, s.Files);
    // The key is removed, not left with an empty value, so the desktop falls back to its own
    // choice.
    EXPECT_FALSE(s.HasDefault("image/jpeg"));
}

TEST(FileAssociations, UncheckedTypesNotHeldAreLeftAlone) {
    TScratch s;
    s.Write(s.Files.MimeApps, "[Default Applications]\nimage/png=chosen.desktop\n");
    // The type belongs to another program now, so this old record must not replace what the user
    // has chosen since.
    s.Write(s.Files.Records, "[Files Properties]\npng_run_with=stale.desktop\n");
    const std::string before = s.Read(s.Files.MimeApps);
    EXPECT_TRUE(RunAssociationPass({}, s.Files).empty());
    EXPECT_EQ(s.Read(s.Files.MimeApps), before);
    // Nor is a record that names this program turned into a default.
    s.Write(s.Files.MimeApps, "[Default Applications]\nimage/png=lumivra.desktop\n");
    s.Write(s.Files.Records, "[Files Properties]\npng_run_with=lumivra.desktop\n");
    RunAssociationPass({}, s.Files);
    // The type was held, so it is given up. Its record names no other program to restore, and the
    // key goes.
    EXPECT_FALSE(s.HasDefault("image/png"));
}

TEST(FileAssociations, SelectAllTakesEveryExtension) {
    TScratch s;
    RunAssociationPass(std::vector<bool>(11, true), s.Files);
    // Counting the extensions makes sure that the loops really visited all 22 and did not pass on
    // an empty table.
    int taken = 0;
    for (const TFileType& t : FileTypes())
        for (const TFileTypeExtension& e : t.Extensions) {
            EXPECT_EQ(s.Default(e.MimeType), "lumivra.desktop") << e.Ext;
            EXPECT_TRUE(TKeyFile::Load(s.Files.Records).Has(kFilesProperties, e.Ext + "_run_with")) << e.Ext;
            ++taken;
        }
    EXPECT_EQ(taken, 22);
    EXPECT_EQ(HeldFileTypes(s.Files), std::vector<bool>(11, true));
}

TEST(FileAssociations, DesktopIdsThatLeaveTheFolderAreNotRead) {
    TScratch s;
    // The file lies one level above the applications folder and does exist. An empty answer for
    // "../secret.desktop" therefore comes from refusing the id and not from a missing file.
    s.Write(s.Files.ApplicationDirs[0] + "/../secret.desktop", "[Desktop Entry]\nName=Secret\n");
    for (const char* id : {"../secret.desktop", "..", "", "a/b.desktop"})
        EXPECT_EQ(DesktopEntryValue(id, "Name", s.Files.ApplicationDirs), "") << id;
    // Takes the text before the first ";" and trims the spaces around it. A list with nothing
    // before the ";" gives an empty id.
    EXPECT_EQ(FirstDesktopId(" a.desktop ;b.desktop;"), "a.desktop");
    EXPECT_EQ(FirstDesktopId(";"), "");
}
