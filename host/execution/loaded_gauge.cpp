/*
 * Runs a gauge's own code and keeps the host's hold on its records. The constructor works in a
 * fixed order: read the records, map the image, run the entry point, find the exports, write the
 * service table, call module init. From then on update copies host variables into the gauge's
 * records, and draw runs the element callbacks and keeps their results in states_ for state() to
 * hand out. Lifecycle routines, callbacks and mouse handlers go through call(), which stores a
 * fault in fault_ and refuses to enter the gauge again. Pointers found in gauge memory are checked
 * against the image before use.
 */
#include "host/execution/loaded_gauge.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/reader/gauge_records.h"
#include "host/reader/text.h"
#include "host/execution/call_marker.h"
#include "host/execution/gauge_scope.h"
#include "host/execution/service_table.h"

namespace host {
namespace {

using std::uint32_t;

// Reason codes for the second argument of a library entry point, as Windows passes them to
// DllMain.
constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kProcessDetach = 0;

constexpr std::size_t kMaxTextArgument = 260;  // MAX_PATH

// A plain file name inside the library directory; a gauge cannot reach
// anything else through LoadLibraryA.
bool isPlainName(std::string_view name) {
    // Separators and the drive colon rule out names such as ../x.dll and c:x.dll; the two dot
    // names contain neither, so they are compared whole.
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

CallResult LoadedGauge::call(const char* kind, const void* function, std::initializer_list<uint32_t> args,
                              bool returnsDouble) {
    // A fault can leave the gauge's data half changed, so its code is not entered again; the
    // caller gets the first fault's text instead.
    if (!fault_.empty()) throw GaugeFault(fault_);
    GaugeCall gaugeCall{kind, address(function), {}, int(args.size()), returnsDouble};
    std::copy(args.begin(), args.end(), gaugeCall.args);
    GaugeScope scope(*this);
    // The marker gets the offset from the image base: a function at base + 0x1000 is marked as
    // 0x1000, wherever the image was mapped.
    const MarkedCall marked(kind, address(function) - image_->base());
    try {
        return callGauge(*image_, gaugeCall);
    } catch (const GaugeFault& fault) {
        // Only a GaugeFault is remembered. Any other exception passes through and leaves the gauge
        // able to run.
        fault_ = fault.what();
        throw;
    }
}

// Goes to callGauge directly, because the image may be a library and the marker's offset must
// count from that image's base. A fault here is therefore not stored in fault_, and the caller has
// to have a GaugeScope open.
void LoadedGauge::callEntry(const MappedImage& image, uint32_t reason) {
    if (image.entryPoint() == nullptr) return;
    GaugeCall entry{"library entry", address(image.entryPoint()), {image.base(), reason, 0}, 3, false};
    const MarkedCall marked(entry.kind, entry.function - image.base());
    const bool refused = callGauge(image, entry).value == 0;
    // Zero means refusal only on attach; on detach the result has no meaning, as on Windows.
    if (refused && reason == kProcessAttach) throw LoadError(image.name() + ": library entry refused to load");
}

LoadedGauge::LoadedGauge(const std::filesystem::path& file, Options options)
    : options_(std::move(options)),
      variables_(options_.variables ? options_.variables : std::make_shared<Variables>()) {
    if (options_.libraryDir.empty()) options_.libraryDir = file.parent_path();
    PeFile pe = PeFile::read(file);
    // Nothing of a file runs before its records have read cleanly.
    {
        // The block ends the view and the records before pe is moved into the mapping below.
        const ModuleView view(pe);
        const GaugeRecords records = readGaugeRecords(view);
        if (const Finding* error = records.firstError()) throw LoadError(error->rejection(pe.name()));
    }
    image_ = MappedImage::map(std::move(pe), platformStandIn);
    void* page = mmap(nullptr, sizeof(HostImage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::runtime_error("cannot map the host image record");
    hostImage_ = new (page) HostImage{};
    const std::string& name = image_->name();
    {
        GaugeScope scope(*this);
        callEntry(*image_, kProcessAttach);
    }
    linkage_ = static_cast<Linkage*>(image_->exportByName("Linkage"));
    importTable_ = static_cast<ImportTable*>(image_->exportByName("ImportTable"));
    // The check refuses null as well as a pointer outside the image, so both exports can be used
    // freely after these two lines.
    checked(linkage_, "Linkage");
    checked(importTable_, "ImportTable");
    header_ = linkage_->gaugeHeaders[0];
    // The size of the header depends on its version, so the version word is checked and read alone
    // before the whole header is checked.
    const uint32_t version = checked<uint32_t>(header_, "gauge header");
    if (version == kHeaderVersion800)
        checked<GaugeHeader>(header_, "gauge header");
    else if (version == kHeaderVersion610)
        checked<GaugeHeader610>(header_, "gauge header");
    else
        throw LoadError(name + ": unknown gauge header version " + std::to_string(version));
    // Only the slot is checked here. What it points to is checked by root() at each call, as the
    // gauge can change it while it runs.
    checked<ElementHeader*>(version == kHeaderVersion800 ? header800().rootSlot : header610().rootSlot, "root slot");
    if (!image_->writable(importTable_, sizeof(ImportTable)))
        throw LoadError(name + ": ImportTable at " + image_->placeOf(address(importTable_)) +
                        " is not writable data, and the host writes its service table there");
    // The table must be in place before module init runs, since that code may already call the
    // services.
    importTable_->services = serviceTable();
    if (linkage_->moduleInit != nullptr) call("module init", reinterpret_cast<void*>(linkage_->moduleInit), {});
}

// Unloading reports nothing: a fault met here is dropped with the gauge, and a
// gauge stopped by a fault runs nothing more.
LoadedGauge::~LoadedGauge() {
    // Deinit comes before the detach calls, the reverse of loading. If one of these calls faults,
    // the exception skips the rest, and it must not leave the destructor, which would end the
    // program.
    if (fault_.empty()) {
        try {
            if (linkage_ != nullptr && linkage_->moduleDeinit != nullptr)
                call("module deinit", reinterpret_cast<void*>(linkage_->moduleDeinit), {});
            // call() opened a scope only for the deinit call; the entry points need this one.
            GaugeScope scope(*this);
            callEntry(*image_, kProcessDetach);
            for (auto& [handle, library] : libraries_) callEntry(*library.image, kProcessDetach);
        } catch (const std::exception&) {
        }
    }
    munmap(hostImage_, sizeof(HostImage));
}

void LoadedGauge::checkInImage(const void* pointer, std::size_t size, const char* what) const {
    if (pointer == nullptr || !image_->contains(pointer, size))
        throw LoadError(name() + ": " + what + " at " + hexAddress(address(pointer)) + " lies outside the image");
}

std::string LoadedGauge::textArgument(const char* text, const char* what) const {
    std::string out;
    for (const char* c = text;; ++c) {
        // Each character is checked before it is read, so text that runs off the end of the image
        // gives an error and not a crash.
        if (!image_->contains(c, 1))
            throw LoadError(std::string(what) + " at " + hexAddress(address(text)) + " does not lie in the image");
        // Testing for the end before the length lets text of exactly 260 characters through; a
        // 261st is refused.
        if (*c == '\0') return out;
        if (out.size() == kMaxTextArgument)
            throw LoadError(std::string(what) + " at " + hexAddress(address(text)) + " has no end within " +
                            std::to_string(kMaxTextArgument) + " characters");
        out += *c;
    }
}

std::string LoadedGauge::headerName() const {
    const char* name = headerVersion() == kHeaderVersion610 ? header610().name : header800().name;
    return textArgument(name, "gauge name");
}

GaugeHeader& LoadedGauge::header800() const { return *static_cast<GaugeHeader*>(header_); }
GaugeHeader610& LoadedGauge::header610() const { return *static_cast<GaugeHeader610*>(header_); }

ElementHeader* LoadedGauge::root() const {
    ElementHeader** slot = headerVersion() == kHeaderVersion800 ? header800().rootSlot : header610().rootSlot;
    return &checked(checked(slot, "root slot"), "root element");
}

// Walks the tree with a stack of its own instead of recursion, so a deep or circular tree cannot
// exhaust the call stack. For a root with children A and B, where A has a child C, the result is
// root, A, C, B.
std::vector<ElementHeader*> LoadedGauge::elements() const {
    std::vector<ElementHeader*> found;
    std::vector<ElementHeader*> pending{root()};
    while (!pending.empty()) {
        ElementHeader* element = pending.back();
        pending.pop_back();
        // A circular tree would keep the stack filled for good; this limit is what ends the walk.
        if (found.size() == kMaxElements) throw LoadError("element tree too large or circular");
        found.push_back(&checked(element, "element"));
        if (element->children == nullptr) continue;
        std::vector<ElementHeader*> children;
        // The list ends at a null pointer. The slot is checked before it is read, while the child
        // it names is checked only when it is popped above.
        for (ElementHeader** child = element->children; checked(child, "children list") != nullptr; ++child) {
            if (children.size() == kMaxElements) throw LoadError("children list without end");
            children.push_back(*child);
        }
        // Pushed in reverse, so that the first child is on top and comes out next.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return found;
}

const ElementState& LoadedGauge::state(const ElementHeader* element) const {
    static const ElementState none;
    // The reference stays valid while the map lives, but the next draw overwrites the values
    // behind it. An element not drawn yet shares one all-zero state.
    auto found = states_.find(element);
    return found == states_.end() ? none : found->second;
}

const MouseRect* LoadedGauge::mouseList() const {
    // A version 800 list is read from the header each time; a list passed to installMouseList is
    // used only for version 610.
    return headerVersion() == kHeaderVersion800 ? header800().mouseRects : installedMouseList_;
}

// Lifecycle.

void LoadedGauge::runStep(Step step, uint32_t hostValue) {
    static constexpr const char* kRoutineNames[] = {"query routine",  "install routine",  "initialize routine",
                                                    "update routine", "generate routine", "draw routine",
                                                    "kill routine"};
    // Update is step 3, for example, so its codes are 6 before and 7 after.
    const uint32_t before = 2 * static_cast<uint32_t>(step);
    const GaugeRoutines& routines =
        headerVersion() == kHeaderVersion800 ? header800().routines : header610().routines;
    // Treats the routines as an array starting at queryRoutine, so their order in GaugeRoutines
    // must match the order of Step. A new step needs a place in both, and in the names above.
    const void* routine = reinterpret_cast<const void* const*>(&routines.queryRoutine)[static_cast<int>(step)];
    const bool takesValue = step == Step::Install || step == Step::Generate;

    sendServiceCode(before);
    // With no routine of its own, the gauge leaves the step to the host. Where it has one, the
    // host's element work is done only if the gauge asks for it through the services.
    if (routine == nullptr)
        doElementWork(step, root(), hostValue);
    else if (takesValue)
        call(kRoutineNames[static_cast<int>(step)], routine, {hostValue});
    else
        call(kRoutineNames[static_cast<int>(step)], routine, {});
    // Not reached when the step throws, so a gauge that faults gets no closing code.
    sendServiceCode(before + 1);
}

void LoadedGauge::sendServiceCode(uint32_t code) {
    static constexpr const char* kCallbackNames[] = {
        "gauge callback (code 0)",  "gauge callback (code 1)",  "gauge callback (code 2)",
        "gauge callback (code 3)",  "gauge callback (code 4)",  "gauge callback (code 5)",
        "gauge callback (code 6)",  "gauge callback (code 7)",  "gauge callback (code 8)",
        "gauge callback (code 9)",  "gauge callback (code 10)", "gauge callback (code 11)",
        "gauge callback (code 12)", "gauge callback (code 13)"};
    if (headerVersion() != kHeaderVersion800 || header800().gaugeCallback == nullptr) return;
    // The names cover two codes for each of the seven steps; sendServiceCode is public, so a
    // higher code gets the general name.
    call(code < std::size(kCallbackNames) ? kCallbackNames[code] : "gauge callback",
         reinterpret_cast<void*>(header800().gaugeCallback), {address(header_), code, 0});
}

void LoadedGauge::start() {
    runStep(Step::Query);
    runStep(Step::Install);
    runStep(Step::Initialize);
}

void LoadedGauge::tick() {
    runStep(Step::Update);
    runStep(Step::Draw);
}

void LoadedGauge::stop() { runStep(Step::Kill); }

// The host's own element work: variables go in at update, callbacks run at
// draw, so both generations draw from the values of the same tick.
void LoadedGauge::doElementWork(Step step, ElementHeader* root, uint32_t) {
    // Update and draw walk from the gauge's own root and not from the argument, so a different
    // pointer is refused rather than silently ignored.
    if (root != this->root())
        throw LoadError("root element " + hexAddress(address(root)) + " is not the gauge's root " +
                        hexAddress(address(this->root())));
    switch (step) {
        case Step::Install:
            if (headerVersion() == kHeaderVersion610) {
                auto& record = checked(reinterpret_cast<StaticImageElement610*>(root), "root element");
                // Lying inside the image is not enough for a write, as the record may sit in
                // read-only data.
                checkWritable(&record.hostImage, sizeof record.hostImage, "root element");
                record.hostImage = address(hostImage_);
            }
            break;
        case Step::Update:
            for (ElementHeader* element : elements())
                for (ModuleVar* variable : boundVariables(element)) writeVariable(*variable);
            break;
        case Step::Draw:
            for (ElementHeader* element : elements()) runCallbacks(element);
            break;
        // The other steps need nothing from the host.
        default: break;
    }
}

// Variables.

bool LoadedGauge::isPacked(uint32_t token) { return token == 27 || token == 38; }

void LoadedGauge::checkWritable(void* pointer, std::size_t size, const char* what) const {
    if (!image_->writable(pointer, size))
        throw LoadError(name() + ": " + what + " at " + image_->placeOf(address(pointer)) +
                        " is not writable data, and the host writes into it");
}

void LoadedGauge::writeVariable(ModuleVar& variable) const {
    // Token 0 means that nothing is bound, and the value is left as the gauge set it.
    if (variable.token == 0) return;
    checkWritable(&variable.value, sizeof variable.value, "variable");
    const double value = get(variable.token);
    if (isPacked(variable.token)) {
        // The range test must come before the cast, because converting a double that does not fit
        // is undefined in C++. NaN, infinite, negative and too large values become 0.
        const uint32_t packed = std::isfinite(value) && value >= 0 && value <= 0xffffffffu ? uint32_t(value) : 0;
        // A packed value fills the double's eight bytes with two integers: 4608.0, which is
        // 0x1200, is stored as the words 0x1200 and 0, not as a floating-point number.
        const uint32_t words[2] = {packed, 0};
        std::memcpy(&variable.value, words, sizeof words);
    } else {
        variable.value = value;
    }
}

// A free-standing variable is known by the calls that name it.
void LoadedGauge::initializeVariable(ModuleVar* variable) {
    checked(variable, "variable");
    // A gauge may name the same variable at every tick; it is listed once, in the order first met.
    if (std::ranges::find(freeStanding_, variable) == freeStanding_.end()) freeStanding_.push_back(variable);
}

void LoadedGauge::refreshVariable(ModuleVar* variable) {
    // Checks the pointer and lists the variable, so one that is refreshed without ever being
    // initialized still counts in tokensRead.
    initializeVariable(variable);
    writeVariable(*variable);
}

// Tokens are taken from the records as they stand now, so a variable whose token the gauge has
// changed counts under the new one. Several variables with one token give one entry.
std::set<uint32_t> LoadedGauge::tokensRead() const {
    std::set<uint32_t> tokens;
    auto add = [&](const ModuleVar& variable) {
        if (variable.token != 0) tokens.insert(variable.token);
    };
    for (const ElementHeader* element : elements())
        for (const ModuleVar* variable : boundVariables(element)) add(*variable);
    for (const ModuleVar* variable : freeStanding_) add(checked(const_cast<ModuleVar*>(variable), "variable"));
    return tokens;
}

void LoadedGauge::record(HostCall call) {
    // Counted apart from the log, whose size falls when old calls are dropped: at 4096 entries the
    // oldest 2048 go, and the new call makes 2049. A position in the log may therefore not survive
    // a call to record.
    ++callsMade_;
    // Dropping the older half at once keeps each call's cost constant.
    if (calls.size() == kCallsKept) calls.erase(calls.begin(), calls.begin() + kCallsKept / 2);
    calls.push_back(std::move(call));
}

// The pointers lead into the gauge's own records, so writing through them is how a host value
// reaches the gauge. Each record is checked at its full size, since elements() vouches only for
// the common header.
std::vector<ModuleVar*> LoadedGauge::boundVariables(const ElementHeader* element) const {
    const bool v800 = headerVersion() == kHeaderVersion800;
    switch (element->kind) {
        case kIcon:
            return {v800 ? &checked<IconElement>(element, "icon").variable
                         : &checked<IconElement610>(element, "icon").variable};
        case kNeedle: return {&checked<NeedleElement>(element, "needle").variable};
        case kMovingImage:
            if (v800) {
                auto& strip = checked<MovingImageElement>(element, "moving image");
                return {&strip.xVar, &strip.yVar};
            } else {
                auto& strip = checked<MovingImageElement610>(element, "moving image");
                return {&strip.xVar, &strip.yVar};
            }
        default: return {};
    }
}

// An element's callback turns its argument (the element, or in version 610 the
// variable the callback follows) into what the element shows.
double LoadedGauge::callback(const char* kind, const void* function, const void* argument, double otherwise) {
    // A callback receives one address and returns a double; without one, the caller's fallback
    // value stands in.
    return function != nullptr ? call(kind, function, {address(argument)}, true).real : otherwise;
}

void LoadedGauge::runCallbacks(ElementHeader* element) {
    const bool v800 = headerVersion() == kHeaderVersion800;
    ElementState state;
    switch (element->kind) {
        case kIcon:
            if (v800) {
                auto& icon = checked<IconElement>(element, "icon");
                state.value = callback("icon update callback", reinterpret_cast<void*>(icon.updateCallback), element,
                                       icon.variable.value);
            } else {
                // Version 610 hands the callback the variable, where version 800 hands it the
                // element.
                auto& icon = checked<IconElement610>(element, "icon");
                state.value = callback("icon update callback", reinterpret_cast<void*>(icon.updateCallback),
                                       &icon.variable, icon.variable.value);
            }
            break;
        case kNeedle: {
            auto& needle = checked<NeedleElement>(element, "needle");
            state.value = callback("needle update callback", reinterpret_cast<void*>(needle.updateCallback), element,
                                   needle.variable.value);
            break;
        }
        case kMovingImage:
            if (v800) {
                auto& strip = checked<MovingImageElement>(element, "moving image");
                state.x = callback("moving image x callback", reinterpret_cast<void*>(strip.xCallback), element,
                                   strip.xVar.value);
                state.y = callback("moving image y callback", reinterpret_cast<void*>(strip.yCallback), element,
                                   strip.yVar.value);
            } else {
                auto& strip = checked<MovingImageElement610>(element, "moving image");
                // A version 610 strip without a callback stays at 0 on that axis; the version 800
                // one above falls back on its variable.
                state.x = callback("moving image x callback", reinterpret_cast<void*>(strip.xCallback), &strip.xVar, 0);
                state.y = callback("moving image y callback", reinterpret_cast<void*>(strip.yCallback), &strip.yVar, 0);
            }
            break;
        default: break;
    }
    // Stored only after the callbacks have returned, so a fault leaves the state of the previous
    // draw in place.
    states_[element] = state;
}

// Mouse.

void LoadedGauge::installMouseList(MouseRect* list) { installedMouseList_ = &checked(list, "mouse list"); }

void LoadedGauge::removeMouseList(MouseRect* list) {
    // Removing a list that is not the installed one changes nothing, so a late removal cannot take
    // away a newer list.
    if (list == installedMouseList_) installedMouseList_ = nullptr;
}

// Child boxes are relative to the enclosing parent's box.
std::vector<ClickableArea> LoadedGauge::clickableAreas() const {
    std::vector<ClickableArea> areas;
    const MouseRect* rect = mouseList();
    if (rect == nullptr) return areas;
    // A stack of origins, the innermost parent last. A parent at (10, 20) pushes that point, and a
    // child at (5, 5) inside it becomes an area at (15, 25).
    std::vector<std::pair<std::int64_t, std::int64_t>> origins{{0, 0}};
    // The bound stops a list that lacks its end mark but still lies in the image.
    for (std::size_t n = 0; n < kMaxMouseRects; ++n, ++rect) {
        const MouseRect& entry = checked(const_cast<MouseRect*>(rect), "mouse rect");
        const auto [ox, oy] = origins.back();
        switch (entry.rectKind) {
            case kEndOfList: return areas;
            case kParent: origins.emplace_back(ox + entry.rectX, oy + entry.rectY); break;
            case kEndOfParent:
                // The bottom origin stays, so a surplus end of parent is ignored and
                // origins.back() is valid on every pass.
                if (origins.size() > 1) origins.pop_back();
                break;
            case kChild:
                areas.push_back({&entry, ox + entry.rectX, oy + entry.rectY, entry.rectWidth, entry.rectHeight});
                break;
            default: break;
        }
    }
    throw LoadError("mouse list without end");
}

// The first child that contains the point gets the click.
const MouseRect* LoadedGauge::hitTest(int x, int y) const {
    // The whole list is read before any area is tested, so a bad entry throws even when an earlier
    // area contains the point. Right and bottom edges lie outside: an area at x = 10 with width 5
    // covers 10 to 14.
    for (const ClickableArea& area : clickableAreas())
        if (area.contains(x, y)) return area.rect;
    return nullptr;
}

Click LoadedGauge::click(int x, int y, uint32_t mouseFlags) {
    Click click{hitTest(x, y), 0};
    // A miss and an area without a handler both give result 0; click.rect tells them apart.
    if (click.rect == nullptr || click.rect->handler == nullptr) return click;
    click.result = std::int32_t(
        call("mouse handler", reinterpret_cast<void*>(click.rect->handler), {address(click.rect), mouseFlags}).value);
    return click;
}

// Platform stand-ins.

void* LoadedGauge::loadLibrary(const std::string& name) {
    if (!isPlainName(name)) return nullptr;
    std::filesystem::path file = options_.libraryDir / name;
    // As on Windows, a name without an extension gets .dll, so "extra" looks for extra.dll.
    if (!file.has_extension()) file += ".dll";
    for (auto& [handle, library] : libraries_) {
        if (library.image->name() == file.string()) {
            // Loading a library again only counts a reference and returns the same handle; its
            // entry point does not run twice.
            ++library.references;
            return reinterpret_cast<void*>(handle);
        }
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    try {
        auto image = MappedImage::map(PeFile::read(file), platformStandIn);
        // The library is listed only once its entry point has accepted. A refusal throws
        // LoadError, which drops the image and returns null to the gauge.
        callEntry(*image, kProcessAttach);
        const uint32_t handle = image->base();
        libraries_[handle] = {std::move(image), 1};
        return reinterpret_cast<void*>(handle);
    } catch (const LoadError&) {
        return nullptr;  // as Windows: the load just fails
    }
}

void* LoadedGauge::procAddress(void* library, const std::string& name) {
    // Only libraries loaded through loadLibrary are known here; any other handle gives null.
    auto found = libraries_.find(address(library));
    if (found == libraries_.end()) return nullptr;
    return found->second.image->exportByName(name);
}

bool LoadedGauge::freeLibrary(void* library) {
    auto found = libraries_.find(address(library));
    if (found == libraries_.end()) return false;
    if (--found->second.references == 0) {
        // The entry point must run before the erase, which destroys the image its code lies in.
        callEntry(*found->second.image, kProcessDetach);
        libraries_.erase(found);
    }
    return true;
}

bool LoadedGauge::soundFileExists(const std::string& name) const {
    std::string path = name;
    // Gauges write Windows paths: sound\click.wav is looked up as sound/click.wav. A relative path
    // counts from the host's working directory, not from libraryDir.
    for (char& c : path)
        if (c == '\\') c = '/';
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace host
