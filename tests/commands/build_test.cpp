// panelhost build as a careless or hostile author meets it: what a description
// says reaches the plug-in as text and never as code, the kit's build runs in
// the sandbox, and a folder of the author's own is never built over.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include <nlohmann/json.hpp>

#include "host/drawing/png.h"
#include "tests/commands/cli.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

// `text` as a TOML basic string.
std::string tomlString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) out += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
    return out + "\"";
}

// A gauge of a face alone, `width` pixels wide, with these lines after its name.
void describe(const fs::path& file, const std::string& lines, int width = 40) {
    std::ofstream(file) << "gauge = \"spelled\"\n" << lines << "[face]\npicture = \"face.png\"\n";
    host::writePng(file.parent_path() / "face.png", host::Image(width, 10, {40, 40, 40, 255}));
}

// Every file below `folder`, by path, with what it holds.
std::map<fs::path, std::string> filesBelow(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path()] = readText(entry.path());
    return files;
}

// Text that would end a C++ string or comment, or a CMake argument, early, or read as a trigraph or a
// variable: each a sound an area plays, each comes through to PlaySoundA byte for byte, as the tooltip does.
// The description's file name is no gauge name, and holds CMake code after a newline: no generated file holds
// it, and nothing of it runs, on build or on render of the description.
TEST_F(Cli, WhatADescriptionSaysReachesItsPlugInAsTextNeverAsCode) {
    const std::vector<std::string> spellings = {
        R"(a"b)", R"(a\b)", R"(end\)", "${HOME}", "*/ x /*", R"(??/)", R"(??=??/??'??(??)??!??<??>??-)",
        "@NAME@", "%s%n", R"(\n)", "// #include <x>", R"("); x(")", "it's"};
    std::string areas;
    for (std::size_t i = 0; i < spellings.size(); ++i)
        areas += "[[area]]\nbox = [" + std::to_string(10 * i) + ", 0, 10, 10]\nevent = \"light.panel.toggle\"\n" +
                 "sound = " + tomlString(spellings[i]) + "\n";
    const std::string name = "spelled\nexecute_process(COMMAND touch escaped)\n#.toml";
    describe(dir / name, R"(tooltip = "a??/")" "\n", int(10 * spellings.size()));
    std::ofstream(dir / name, std::ios::app) << areas;

    for (const std::string& command : {"build " + shellWord(name) + " --keep kept", "render " + shellWord(name) +
                                                                                        " -o drawn.png"}) {
        const Run r = run(command);
        ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) EXPECT_NE(entry.path().filename(), "escaped");
    for (const char* generated : {"kept/spelled/CMakeLists.txt", "kept/spelled/spelled.cpp"}) {
        const std::string text = readText(dir / generated);
        EXPECT_EQ(text.find("execute_process"), std::string::npos) << generated;
        EXPECT_NE(text.find("from its description"), std::string::npos) << generated;
    }

    for (std::size_t i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(spellings[i]);
        const Run click = run("click --json spelled.gau " + std::to_string(10 * i + 5) + " 5");
        ASSERT_EQ(click.status, 0) << click.err;
        const auto calls = nlohmann::json::parse(click.out)["calls"];
        ASSERT_EQ(calls.size(), 1u) << click.out;
        EXPECT_EQ(calls[0]["text"], spellings[i]);
    }
    const Run info = run("info --json spelled.gau");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(R"("tooltip": "a??/")"), std::string::npos) << info.out;
}

// A kit that reaches out while it is configured: it writes beside the description and into the source it
// builds, and asks a server on this machine for a page. In the sandbox none of it gets anywhere and the plug-in
// is built all the same; with --no-sandbox all of it does, which shows the kit tried.
TEST_F(Cli, TheKitsBuildIsSandboxedUnlessToldOtherwise) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 4), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const fs::path kit = dir / "kit";
    fs::copy(fs::path(PANELHOST).parent_path().parent_path() / "kit", kit, fs::copy_options::recursive);
    std::ofstream(kit / "cmake" / "gauge.cmake", std::ios::app)
        << "execute_process(COMMAND touch " << (dir / "outside").string() << ")\n"
        << "execute_process(COMMAND touch \"${CMAKE_SOURCE_DIR}/inside-source\")\n"
        << "file(DOWNLOAD http://127.0.0.1:" << ntohs(address.sin_port)
        << "/ \"${CMAKE_BINARY_DIR}/fetched\" TIMEOUT 2 STATUS fetched)\n";
    describe(dir / "spelled.toml", "");

    const struct {
        std::string keep, options;
        bool reached;
    } cases[] = {{"sandboxed", "", false}, {"bare", " --no-sandbox", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const Run r = run("build spelled.toml --kit kit --keep " + c.keep + " -o " + c.keep + ".gau" + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::exists(dir / "outside"), c.reached);
        EXPECT_EQ(fs::exists(dir / c.keep / "spelled" / "inside-source"), c.reached);
        const int asked = accept(server, nullptr, nullptr);
        EXPECT_EQ(asked >= 0, c.reached);
        if (asked >= 0) close(asked);
        fs::remove(dir / "outside");
    }
    close(server);
}

// `build --keep .` beside a gauge of one's own of the same name (the folder `new gauge` wrote, its source
// edited by hand, sketches beside its art) is refused, and not a byte of the folder changes.
TEST_F(Cli, BuildKeepsItsFilesOnlyInAFolderOfItsOwn) {
    ASSERT_EQ(run("new gauge spelled --like dial").status, 0);
    std::ofstream(dir / "spelled" / "spelled.cpp", std::ios::app) << "// tuned by hand\n";
    fs::create_directories(dir / "spelled" / "art" / "spelled" / "sketches");
    std::ofstream(dir / "spelled" / "art" / "spelled" / "sketches" / "idea.txt") << "a longer needle\n";
    describe(dir / "spelled" / "spelled.toml", "");
    const auto before = filesBelow(dir / "spelled");

    const Run r = run("build spelled/spelled.toml --keep spelled");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "panelhost build: spelled is not a folder panelhost build made: --keep takes a new or empty "
                     "folder, or one an earlier build kept (holding .panelhost-build)\n");
    EXPECT_EQ(filesBelow(dir / "spelled"), before);
}

}  // namespace
