// panelhost serve: the panel live in a browser.
#include <iostream>

#include "host/commands/arguments.h"
#include "host/commands/commands.h"
#include "host/making/built_description.h"
#include "host/making/description/description.h"
#include "host/making/gauge_build.h"
#include "host/making/install_root.h"
#include "host/live/web_server.h"
#include "host/panel/panel_layout.h"
#include "host/reader/user_file.h"

namespace host::commands {
namespace {

namespace fs = std::filesystem;

// Decides what to serve (a panel.cfg, a gauge description, a single gauge or a folder of them) and
// reduces it to makePanel, a callable that builds a fresh panel whenever one is wanted. Alongside,
// run collects what --watch is to follow, the named states, the page's files and the listening
// options, and passes it all to serve. The callables hold their own copies of paths and layouts,
// except the one for --edit, which refers to the LayoutEditor that run owns, so the editor must
// live until serve returns.
constexpr const char* kUsage =
    "panelhost serve [--panel FILE | <gauges dir | dist dir | file.gau | gauge.toml>] [--edit] [--watch] "
    "[--port N] [--bind ADDR] [--states DIR]";

// The files a description is made from, as it reads now: itself and the pictures it names.
std::vector<fs::path> descriptionFiles(const fs::path& description) {
    // The description comes first and is listed even if reading it fails, so it is still followed
    // and a corrected version gets noticed. The rest is worked out afresh at each call, because an
    // edit can change which pictures are named.
    std::vector<fs::path> files{description};
    try {
        const making::Description read = making::readDescription(description);
        for (const making::Element& element : read.elements)
            for (const making::PictureFile& picture : element.pictures) files.push_back(read.folder() / picture.path);
    } catch (const std::exception&) {
        // a description that does not read is built again when it changes, and says why
    }
    return files;
}

std::string readFile(const fs::path& file, std::string_view kind = "page file") {
    // 16 << 20 is 16 times 1,048,576, or 16,777,216 bytes: the limit handed on for every page file
    // and for the sound.
    constexpr std::uint64_t kMostBytes = 16 << 20;
    return readUserFile(file, kind, kMostBytes);
}

// The page's files, read once: requests name one of these and nothing else.
std::map<std::string, std::pair<std::string, std::string>> pageFiles() {
    // Each key is a request path, and its value the content type followed by the file's bytes. The
    // contents are held in memory, so a page file changed on disk shows only after a restart.
    const fs::path page = making::installRoot() / "share" / "panelhost" / "page";
    std::map<std::string, std::pair<std::string, std::string>> files{
        {"/", {"text/html; charset=utf-8", readFile(page / "index.html")}},
        {"/app.js", {"text/javascript; charset=utf-8", readFile(page / "app.js")}},
        {"/style.css", {"text/css; charset=utf-8", readFile(page / "style.css")}},
        {"/editor.js", {"text/javascript; charset=utf-8", readFile(page / "editor.js")}},
    };
    // The deice panel's click, where its PlaySoundA finds it: from the working directory.
    std::error_code error;
    // The error-code form answers false instead of throwing when the file cannot be examined, so
    // the sound is simply left out and the page is served without it.
    if (fs::is_regular_file("sound/click.wav", error))
        files["/sound/click.wav"] = {"audio/wav", readFile("sound/click.wav", "sound")};
    return files;
}

int run(std::span<char*> args) {
    const Arguments a = parseArguments(
        "serve", args, "--panel --gauges --states --port --bind --watch --edit " + kRunnerOptions);
    expectPositional(a, 0, 1, kUsage);
    std::optional<std::string> target = a.positional.empty() ? std::nullopt : std::optional(a.positional[0]);
    std::optional<std::string> config = a.value("--panel");
    // The bundle's own panel is the fallback only when neither --panel nor a target was given; a
    // named gauge is not overridden by it.
    if (const fs::path bundled = making::installRoot() / "panel.cfg"; !config && !target && fs::exists(bundled))
        config = bundled.string();
    // Past this check at least one of the two is set, so wherever config is empty the target can
    // be read.
    if (!config && !target) throw UsageError("name --panel FILE or a gauges folder (see panelhost serve --help)");

    LivePanel::PanelMaker makePanel;
    LivePanel::Following following;
    // Stays null without --edit, and that null is what the server options then receive. Being on
    // the heap, the editor keeps its address, which makePanel refers to.
    std::unique_ptr<LayoutEditor> editor;
    fs::path statesDir;
    if (config || target->ends_with(".cfg")) {
        const fs::path file = configFile(config.value_or(*target));
        if (a.flag("--edit")) {
            // The panel is made from the layout as edited; the file on disk is the editor's to follow (a save
            // over a file changed meanwhile is refused, and the page offers to read it afresh).
            editor = std::make_unique<LayoutEditor>(file, gaugesFolders(a));
            // The editor is captured by reference, so each new panel takes the layout as it stands
            // at that moment, unsaved changes included. The folders are copied.
            makePanel = [&editor = *editor, folders = gaugesFolders(a)] {
                return std::make_unique<Panel>(editor.config(), folders);
            };
        } else {
            readPanelConfig(file);  // one line now for a configuration that cannot be read, not a failing page later
            // Read afresh each time the panel is made: a reset, or a change on disk with --watch.
            makePanel = [file, folders = gaugesFolders(a)] {
                return std::make_unique<Panel>(readPanelConfig(file), folders);
            };
            // Set only without --edit: there the layout belongs to the editor, and a change on
            // disk must not replace it through the watcher.
            following.configuration = file;
        }
        // Only a panel.cfg brings a default states folder; for the other kinds of target the path
        // stays empty unless --states names one.
        statesDir = file.parent_path() / "states";
    } else if (target->ends_with(".toml")) {
        // A description is built into a folder of this run's own and served as it is rebuilt.
        const fs::path description = *target;
        const fs::path built = making::descriptionFolder();
        // The capture is evaluated once, here, so the description is dealt with before the server
        // starts. Later panels are loaded from the same file path, which is why a rebuild has to
        // put its result where the first one did.
        makePanel = [file = making::builtDescription(description)] { return std::make_unique<Panel>(file); };
        // A followed source has three parts: the name, a function listing the files to follow, and
        // one that builds again. The last returns nothing on success and the error text on
        // failure. Both functions copy their paths, because the locals end with this branch while
        // the functions are used later.
        following.sources.push_back(
            {description.string(), [description] { return descriptionFiles(description); },
             [description, built]() -> std::optional<std::string> {
                 const making::BuildResult again = making::buildDescription(description, built);
                 if (again.error.empty()) return std::nullopt;
                 return again.error;
             }});
    } else {
        if (a.flag("--edit")) throw UsageError("--edit edits a panel.cfg: name it with --panel FILE");
        const std::vector<fs::path> files = gaugeFiles({*target});
        // A single gauge is served by itself, without a layout. Two or more need one, and for that
        // their sizes have to be measured first.
        if (files.size() == 1) {
            makePanel = [file = files.front()] { return std::make_unique<Panel>(file); };
        } else {
            std::vector<GaugeSize> sizes;
            for (const fs::path& file : files) sizes.push_back(measureGauge(file));
            // The layout is computed once and kept in the callable, so a reset puts the gauges in
            // the same places without measuring again. The first file's folder is the only one
            // given for finding the libraries.
            makePanel = [layout = sampleConfig(sizes), folder = files.front().parent_path()] {
                return std::make_unique<Panel>(layout, std::vector{folder});
            };
        }
    }
    // Replaces the folder beside the panel.cfg rather than adding to it.
    if (const auto states = a.value("--states")) statesDir = *states;
    std::error_code error;
    // An empty or missing folder gives an empty list instead of an error, since the states are
    // optional; the error-code form keeps is_directory from throwing.
    const std::vector<NamedState> states =
        fs::is_directory(statesDir, error) ? readNamedStates(statesDir) : std::vector<NamedState>{};
    if (fs::is_directory(statesDir, error)) following.states = statesDir;

    ServeOptions options;
    options.files = pageFiles();
    options.editor = editor.get();
    if (const auto bind = a.value("--bind")) options.bind = *bind;
    // Without --port or --bind the defaults in ServeOptions stand. The upper limit of 65535 is the
    // largest number a 16-bit port can hold.
    if (const auto port = a.value("--port")) {
        options.port = wholeNumber(*port, "--port");
        if (options.port < 0 || options.port > 65535) throw UsageError("--port must be 0 to 65535 (0: any free port)");
    }
    // What could be followed is gathered in any case but handed over only on request, so the
    // branches above need not know about --watch.
    if (a.flag("--watch")) options.following = following;
    // The editor and the states are locals of run, and stay valid because run does not return
    // before this call does.
    serve(makePanel, states, options, std::cout);
    return 0;
}

}  // namespace

const Command kServe{
    "serve", "the panel live in a browser: click it, move its variables, watch it answer",
    std::string("usage: ") + kUsage +
        "\n\n"
        "Runs the panel in real time (18 ticks a second, as the simulator's panel host) and serves it to a\n"
        "browser at the address it prints: every gauge drawn in its place, clicks going to the gauges' click\n"
        "areas (hover shows the key event an area sends), every variable the panel reads with a slider or\n"
        "field in display units, a log of key events, sounds and changes, pause, one tick at a time, play,\n"
        "the named states and reset. Only the gauges whose pictures changed are sent; a steady panel sends\n"
        "nothing. A gauge that faults is shown stopped and the rest goes on. Ctrl-C stops it.\n"
        "\n"
        "  --panel FILE      the panel.cfg to serve (default: the bundle's own panel.cfg); its libraries are\n"
        "                    found beside it, in gauges/ beside it, then in each --gauges DIR\n"
        "  <gauges>          or a gauges folder, bundle folder or one .gau file, laid out as the sample panel\n"
        "  --edit            the page edits the layout: gauges moved, resized, added and removed while the\n"
        "                    panel runs, and saved to the panel.cfg as its author wrote it (the old file kept\n"
        "                    as panel.cfg.bak at the first save; through a link, into the file it leads to);\n"
        "                    a file changed meanwhile, or open for writing elsewhere, is not saved over\n"
        "  --port N          the port (default 8018; 0 takes any free port)\n"
        "  --bind ADDR       the address to listen on (default 127.0.0.1: this machine only)\n"
        "  --states DIR      the named states offered (default: states/ beside the panel.cfg)\n"
        "  --watch           follow the files on disk: a library the panel places, the panel.cfg or a named state\n"
        "                    that changes is taken within a second (a gauge loaded afresh in its place, the\n"
        "                    panel's variables kept), and a description (gauge.toml) is built again when it or a\n"
        "                    picture it names changes (with --edit, the panel.cfg is the page's: a save over a\n"
        "                    file changed meanwhile is refused); what is refused or faults is said in the log\n" +
        std::string(kRunnerHelp) +
        "\n"
        "It answers only requests addressed to it by one of its own addresses, takes only small JSON bodies\n"
        "from its own page, and serves only its own page files. The deice panel's click plays in the page\n"
        "when sound/click.wav is found from the working directory, as the simulator finds it.\n"
        "\n"
        "Examples:\n"
        "  cd dist && bin/panelhost serve --panel panel.cfg\n"
        "  panelhost serve build/oil_temp.gau --watch          (rebuild the gauge; the page shows it)\n"
        "  panelhost serve oil_temp.toml --watch\n",
    run};

}  // namespace host::commands
