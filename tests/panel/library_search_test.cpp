// Libraries found as the simulator finds them: the panel folder first, then
// gauges/ beside panel.cfg, then each gauges folder given, in order; .gau
// before .dll; names in any case; and a name not found is told with the
// folders searched and the nearest names that are there.
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/panel/library_search.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Builds a small tree of empty files in the temporary directory and checks which of them
// host::LibrarySearch and host::fileNamed pick for a name. The files can be empty because the
// search goes by their names. The tree is rebuilt before each test and deleted after it, and
// search() makes a new searcher over it, so a file added by one test does not reach the next. The
// last test stands outside the fixture and reads a real library's header.
class LibrarySearch : public testing::Test {
protected:
    void SetUp() override {
        // Clears what an interrupted run may have left under the same process id; a path that does
        // not exist is no error here.
        fs::remove_all(root);
        for (const char* file : {"panel/Vorn_ASI.GAU", "panel/both.dll", "panel/both.gau", "panel/gauges/vorn_asi.gau",
                                 "panel/gauges/vorn_RPM_1.dll", "extra1/vorn_RPM_1.gau", "extra1/oskxpnd.gau",
                                 "extra2/oskxpnd.gau", "extra2/qelt_bat_mstr.gau", "extra2/readme.txt"}) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "";
        }
    }
    void TearDown() override { fs::remove_all(root); }

    host::LibrarySearch search() const {
        // The folder "missing" is not created by SetUp, so it must be absent from folders() and
        // from the messages.
        const fs::path folders[] = {root / "extra1", root / "missing", root / "extra2"};
        return host::LibrarySearch(root / "panel" / "panel.cfg", folders);
    }

    const fs::path root = fs::temp_directory_path() / ("library-search-" + std::to_string(getpid()));
};

TEST_F(LibrarySearch, ThePanelFolderThenGaugesBesideItThenEachFolderGivenInOrder) {
    const host::LibrarySearch libraries = search();
    const std::vector<fs::path> folders{root / "panel", root / "panel" / "gauges", root / "extra1", root / "extra2"};
    EXPECT_EQ(libraries.folders(), folders);  // those that exist
    // readme.txt is there but has neither library extension. "../panel/both" would lead to a real
    // file, yet it is a path and not a name, so it is not found.
    const std::pair<const char*, const char*> cases[] = {
        {"vorn_asi", "panel/Vorn_ASI.GAU"},             // before gauges/vorn_asi.gau
        {"VORN_RPM_1", "panel/gauges/vorn_RPM_1.dll"},  // before extra1/vorn_RPM_1.gau
        {"both", "panel/both.gau"},                     // .gau before .dll
        {"OskXpnd", "extra1/oskxpnd.gau"},
        {"qelt_bat_mstr", "extra2/qelt_bat_mstr.gau"},
        {"readme", nullptr},
        {"../panel/both", nullptr},
    };
    for (const auto& [name, found] : cases) {
        SCOPED_TRACE(name);
        const std::optional<fs::path> file = libraries.find(name);
        if (found == nullptr)
            EXPECT_FALSE(file) << *file;
        else
            EXPECT_EQ(file, root / found);
    }
}

TEST_F(LibrarySearch, ANameNotFoundIsToldWithTheFoldersAndTheNearestNames) {
    const std::string folders = root.string() + "/panel/, " + root.string() + "/panel/gauges/, " + root.string() +
                                "/extra1/, " + root.string() + "/extra2/";
    // The suggestion is one letter away when case is ignored, and is given in the file's own
    // spelling without its extension. The second name has nothing near it, so no suggestion
    // follows.
    EXPECT_EQ(search().notFound("vorn_asl"), "vorn_asl: no such library in " + folders + " (did you mean Vorn_ASI?)");
    EXPECT_EQ(search().notFound("cockpit_clock"), "cockpit_clock: no such library in " + folders);
}

TEST_F(LibrarySearch, AFileByNameInAnyCaseTheExactOneFirst) {
    // Stands beside both.dll, which needs a file system that tells upper from lower case.
    std::ofstream(root / "panel" / "both.DLL") << "";
    EXPECT_EQ(host::fileNamed(root / "panel", "BOTH.GAU"), root / "panel" / "both.gau");
    EXPECT_EQ(host::fileNamed(root / "panel", "both.DLL"), root / "panel" / "both.DLL");
    // Neither spelling matches exactly, and capitals sort before small letters, so both.DLL comes
    // before both.dll.
    EXPECT_EQ(host::fileNamed(root / "panel", "Both.Dll"), root / "panel" / "both.DLL");  // the first by name
    EXPECT_EQ(host::fileNamed(root / "panel", "gauges"), std::nullopt);                   // a folder
    EXPECT_EQ(host::fileNamed(root / "nowhere", "both.gau"), std::nullopt);
}

TEST(LibraryHeader, TheGaugeAndItsFaceFromTheFileAlone) {
    const host::LibraryHeader asi = host::readLibraryHeader(test::gaugePath("vorn_ASI"));
    EXPECT_EQ(asi.gauge, "vorn_ASI");
    EXPECT_EQ(asi.face, (host::FaceSize{256, 256}));
    // A panel configuration is plain text and not a library, so reading its header must throw
    // rather than return an empty one.
    EXPECT_THROW(host::readLibraryHeader(fs::path(FIXTURE_SOURCE_DIR) / "panels" / "read.cfg"), host::LoadError);
}

}  // namespace
