/*
 * Loads a gauge image, checks its records and runs its code, doing the element work itself for
 * steps the gauge has no routine for. Control enters gauge code inside a GaugeScope, and a fault
 * recorded meanwhile is thrown as LoadError once the call is back. Values given to set() wait in
 * variables_ until an update step copies them into the elements; a draw step then runs the
 * callbacks and keeps their answers in states_. Header versions 800 and 610 lay out some records
 * differently, so the version decides which type a pointer is read as.
 */
#include "host/runner/loaded_gauge.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "host/runner/gauge_scope.h"
#include "host/runner/service_table.h"
#include "host/reader/text.h"

namespace host {
namespace {

using std::uint32_t;

constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kProcessDetach = 0;
// Bounds both the elements of a whole gauge and the length of one children list, so a circular
// tree or an unterminated list ends in an error.
constexpr std::size_t kMaxElements = 256;
constexpr std::size_t kMaxMouseRects = 1024;

using LibraryEntry = int(GAUGE_CALL*)(void* instance, uint32_t reason, void* reserved);

// A plain file name inside the library directory; a gauge cannot reach
// anything else through LoadLibraryA.
bool isPlainName(std::string_view name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

// Emptied before the throw, so that one fault is reported once and the next gauge call starts with
// none pending. The explicit clear() is needed because a moved-from string has no guaranteed
// content.
void LoadedGauge::throwFault() {
    if (fault_.empty()) return;
    const std::string message = std::move(fault_);
    fault_.clear();
    throw LoadError(image_->path().filename().string() + ": " + message);
}

// An image without an entry point counts as loaded. An answer of 0 means refusal only on attach;
// on detach the answer is ignored.
void LoadedGauge::callEntry(const PeImage& image, uint32_t reason) {
    auto entry = reinterpret_cast<LibraryEntry>(image.entryPoint());
    if (entry == nullptr) return;
    const int answer = callGauge([&] { return entry(reinterpret_cast<void*>(image.base()), reason, nullptr); });
    if (answer == 0 && reason == kProcessAttach)
        throw LoadError(image.path().filename().string() + ": library entry refused to load");
}

LoadedGauge::LoadedGauge(const std::filesystem::path& file, Options options) : options_(std::move(options)) {
    // Must be settled before the entry point runs, since that code may already ask for a library.
    if (options_.libraryDir.empty()) options_.libraryDir = file.parent_path();
    image_ = PeImage::load(file, platformStandIn);
    const std::string name = file.filename().string();
    callEntry(*image_, kProcessAttach);
    linkage_ = static_cast<Linkage*>(image_->exportByName("Linkage"));
    importTable_ = static_cast<ImportTable*>(image_->exportByName("ImportTable"));
    if (linkage_ == nullptr) throw LoadError(name + ": no Linkage export");
    if (importTable_ == nullptr) throw LoadError(name + ": no ImportTable export");
    checked(linkage_, "Linkage");
    checked(importTable_, "ImportTable");
    header_ = linkage_->gaugeHeaders[0];
    // The version word is checked and read alone first, because it decides how large the header
    // is; the full record is then checked at that size. headerVersion() reads the word unchecked
    // from here on and relies on this.
    const uint32_t version = checked<uint32_t>(header_, "gauge header");
    if (version == kHeaderVersion800)
        checked<GaugeHeader>(header_, "gauge header");
    else if (version == kHeaderVersion610)
        checked<GaugeHeader610>(header_, "gauge header");
    else
        throw LoadError(name + ": unknown gauge header version " + std::to_string(version));
    // Covers just the slot; root() checks the element it points to on each call.
    checked<ElementHeader*>(version == kHeaderVersion800 ? header800().rootSlot : header610().rootSlot, "root slot");
    // The table has to be in place before moduleInit, which may already call services.
    importTable_->services = serviceTable();
    if (linkage_->moduleInit != nullptr) callGauge(linkage_->moduleInit);
}

// Unloading reports nothing: a fault met here is dropped with the gauge.
LoadedGauge::~LoadedGauge() {
    try {
        // Unloading mirrors loading: moduleDeinit goes before the gauge's own detach, and the
        // libraries it still holds are detached last.
        if (linkage_ != nullptr && linkage_->moduleDeinit != nullptr) callGauge(linkage_->moduleDeinit);
        callEntry(*image_, kProcessDetach);
        for (auto& [handle, library] : libraries_) callEntry(*library.image, kProcessDetach);
    } catch (const LoadError&) {
    }
}

// The size matters as much as the address: a record that starts inside the image but runs past its
// end is refused, as is null.
void LoadedGauge::checkInImage(const void* pointer, std::size_t size, const char* what) const {
    if (pointer == nullptr || !image_->contains(pointer, size))
        throw LoadError(image_->path().filename().string() + ": " + what + " at " + hexAddress(address(pointer)) +
                        " lies outside the image");
}

GaugeHeader& LoadedGauge::header800() const { return *static_cast<GaugeHeader*>(header_); }
GaugeHeader610& LoadedGauge::header610() const { return *static_cast<GaugeHeader610*>(header_); }

ElementHeader* LoadedGauge::root() const {
    ElementHeader** slot = headerVersion() == kHeaderVersion800 ? header800().rootSlot : header610().rootSlot;
    return &checked(checked(slot, "root slot"), "root element");
}

// Walks the tree with an explicit stack. Each element is checked before its children pointer is
// read, and a null pointer there marks a leaf.
std::vector<ElementHeader*> LoadedGauge::elements() const {
    std::vector<ElementHeader*> found;
    std::vector<ElementHeader*> pending{root()};
    while (!pending.empty()) {
        ElementHeader* element = pending.back();
        pending.pop_back();
        if (found.size() == kMaxElements) throw LoadError("element tree too large or circular");
        found.push_back(&checked(element, "element"));
        if (element->children == nullptr) continue;
        std::vector<ElementHeader*> children;
        // The list ends at a null entry. Each slot is checked before it is read, so a list running
        // off the image raises an error.
        for (ElementHeader** child = element->children; checked(child, "children list") != nullptr; ++child) {
            if (children.size() == kMaxElements) throw LoadError("children list without end");
            children.push_back(*child);
        }
        // Pushed in reverse so that the first child is popped next: for children A, B the stack
        // ends in B, A, and A's whole subtree comes before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return found;
}

// An element that has not been drawn yet reads as all zeros. The fallback is static, so the
// returned reference outlives the call.
const ElementState& LoadedGauge::state(const ElementHeader* element) const {
    static const ElementState none;
    auto found = states_.find(element);
    return found == states_.end() ? none : found->second;
}

const MouseRect* LoadedGauge::mouseList() const {
    return headerVersion() == kHeaderVersion800 ? header800().mouseRects : installedMouseList_;
}

// Lifecycle.

uint32_t LoadedGauge::callRoutine(Step step, uint32_t hostValue) {
    const GaugeRoutines& routines =
        headerVersion() == kHeaderVersion800 ? header800().routines : header610().routines;
    switch (step) {
        case Step::Query: return routines.queryRoutine ? routines.queryRoutine() : 0;
        case Step::Install: return routines.installRoutine ? routines.installRoutine(hostValue) : 0;
        case Step::Initialize: return routines.initializeRoutine ? routines.initializeRoutine() : 0;
        case Step::Update: return routines.updateRoutine ? routines.updateRoutine() : 0;
        case Step::Generate: return routines.generateRoutine ? routines.generateRoutine(hostValue) : 0;
        case Step::Draw: return routines.drawRoutine ? routines.drawRoutine() : 0;
        case Step::Kill: return routines.killRoutine ? routines.killRoutine() : 0;
    }
    return 0;
}

void LoadedGauge::runStep(Step step, uint32_t hostValue) {
    // Update is step 3, so it sends 6 before and 7 after; Draw, step 5, sends 10 and 11.
    const uint32_t before = 2 * static_cast<uint32_t>(step);
    const GaugeRoutines& routines =
        headerVersion() == kHeaderVersion800 ? header800().routines : header610().routines;
    // Reads the routines as an array of pointers starting at queryRoutine, so the fields of
    // GaugeRoutines must stay in the order of Step.
    const GaugeRoutine* slots = &routines.queryRoutine;
    const bool hasRoutine = reinterpret_cast<const void* const*>(slots)[static_cast<int>(step)] != nullptr;

    sendServiceCode(before);
    // A gauge with its own routine takes over the step: the host then does no element work unless
    // that routine asks for it through a service.
    if (hasRoutine) {
        callGauge([&] { return callRoutine(step, hostValue); });
    } else {
        doElementWork(step, root(), hostValue);
    }
    sendServiceCode(before + 1);
}

void LoadedGauge::sendServiceCode(uint32_t code) {
    // Service codes go to version 800 gauges that have a callback; for others this does nothing.
    if (headerVersion() != kHeaderVersion800 || header800().gaugeCallback == nullptr) return;
    callGauge([&] { header800().gaugeCallback(&header800(), code, 0); });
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
    // The root may come from gauge code through a service, so it must be this gauge's own.
    if (root != this->root()) throw LoadError("element service called with a foreign root element");
    switch (step) {
        case Step::Install:
            // The record stores the address of a member, which stays put because a LoadedGauge can
            // be neither copied nor moved.
            if (headerVersion() == kHeaderVersion610)
                checked(reinterpret_cast<StaticImageElement610*>(root), "root element").hostImage =
                    address(&hostImage_);
            break;
        case Step::Update:
            for (ElementHeader* element : elements()) bindVariables(element);
            break;
        case Step::Draw:
            for (ElementHeader* element : elements()) runCallbacks(element);
            break;
        default: break;
    }
}

// Variables.

bool LoadedGauge::isPacked(uint32_t token) { return token == 27 || token == 38; }

void LoadedGauge::set(uint32_t token, double value) { variables_[token] = value; }

// A token never set reads as 0 and is not added to the map.
double LoadedGauge::get(uint32_t token) const {
    auto found = variables_.find(token);
    return found == variables_.end() ? 0.0 : found->second;
}

void LoadedGauge::writeVariable(ModuleVar& variable) const {
    // Token 0 means no variable is bound; the value field is left as the gauge has it.
    if (variable.token == 0) return;
    const double value = get(variable.token);
    if (isPacked(variable.token)) {
        // The range is tested before the cast, because converting a NaN, negative or too large
        // double to uint32_t is undefined; such values become 0.
        const uint32_t packed = std::isfinite(value) && value >= 0 && value <= 0xffffffffu ? uint32_t(value) : 0;
        // A packed value is stored as an integer in the first four bytes of the double's space,
        // the rest zero: 4608.0 is written as the words 0x1200, 0 and not as a floating-point
        // number.
        const uint32_t words[2] = {packed, 0};
        std::memcpy(&variable.value, words, sizeof words);
    } else {
        variable.value = value;
    }
}

// The reference comes from gauge code, so it is checked here; bindVariables passes variables
// inside elements it has already checked.
void LoadedGauge::refreshVariable(ModuleVar& variable) { writeVariable(checked(&variable, "variable")); }

// elements() has checked only the common header, so each case checks the full record for its kind
// before touching the variable. Needles share one layout across both versions.
void LoadedGauge::bindVariables(ElementHeader* element) {
    const bool v800 = headerVersion() == kHeaderVersion800;
    switch (element->kind) {
        case kIcon:
            writeVariable(v800 ? checked<IconElement>(element, "icon").variable
                               : checked<IconElement610>(element, "icon").variable);
            break;
        case kNeedle: writeVariable(checked<NeedleElement>(element, "needle").variable); break;
        case kMovingImage:
            if (v800) {
                auto& strip = checked<MovingImageElement>(element, "moving image");
                writeVariable(strip.xVar);
                writeVariable(strip.yVar);
            } else {
                auto& strip = checked<MovingImageElement610>(element, "moving image");
                writeVariable(strip.xVar);
                writeVariable(strip.yVar);
            }
            break;
        default: break;
    }
}

void LoadedGauge::runCallbacks(ElementHeader* element) {
    const bool v800 = headerVersion() == kHeaderVersion800;
    ElementState state;
    // One scope spans both callbacks of a moving image, so faults are looked for once, after the
    // switch.
    GaugeScope scope(*this);
    switch (element->kind) {
        case kIcon:
            if (v800) {
                auto& icon = checked<IconElement>(element, "icon");
                state.value = icon.updateCallback ? icon.updateCallback(element) : icon.variable.value;
            } else {
                auto& icon = checked<IconElement610>(element, "icon");
                // Version 610 callbacks receive the address of their variable, version 800
                // callbacks the element itself.
                state.value = icon.updateCallback ? icon.updateCallback(&icon.variable) : icon.variable.value;
            }
            break;
        case kNeedle: {
            auto& needle = checked<NeedleElement>(element, "needle");
            state.value = needle.updateCallback ? needle.updateCallback(element) : needle.variable.value;
            break;
        }
        case kMovingImage:
            if (v800) {
                auto& strip = checked<MovingImageElement>(element, "moving image");
                state.x = strip.xCallback ? strip.xCallback(element) : strip.xVar.value;
                state.y = strip.yCallback ? strip.yCallback(element) : strip.yVar.value;
            } else {
                auto& strip = checked<MovingImageElement610>(element, "moving image");
                state.x = strip.xCallback ? strip.xCallback(&strip.xVar) : 0.0;
                state.y = strip.yCallback ? strip.yCallback(&strip.yVar) : 0.0;
            }
            break;
        default: break;
    }
    // Thrown before the state is stored, so after a fault the element keeps the state of its last
    // good draw.
    throwFault();
    states_[element] = state;
}

// Mouse.

void LoadedGauge::installMouseList(MouseRect* list) { installedMouseList_ = &checked(list, "mouse list"); }

void LoadedGauge::removeMouseList(MouseRect* list) {
    // Removing a list that is not the installed one changes nothing.
    if (list == installedMouseList_) installedMouseList_ = nullptr;
}

// Child boxes are relative to the enclosing parent's box.
std::vector<ClickableArea> LoadedGauge::clickableAreas() const {
    std::vector<ClickableArea> areas;
    const MouseRect* rect = mouseList();
    if (rect == nullptr) return areas;
    // A stack of parent origins, with the gauge's own corner at the bottom. A parent at 10,20
    // holding a child at 5,5 gives an area at 15,25; a nested parent adds its offset to the
    // enclosing one.
    std::vector<std::pair<int, int>> origins{{0, 0}};
    for (std::size_t n = 0; n < kMaxMouseRects; ++n, ++rect) {
        const MouseRect& entry = checked(const_cast<MouseRect*>(rect), "mouse rect");
        const auto [ox, oy] = origins.back();
        switch (entry.rectKind) {
            case kEndOfList: return areas;
            case kParent: origins.emplace_back(ox + entry.rectX, oy + entry.rectY); break;
            case kEndOfParent:
                // The bottom origin is never popped, so a surplus end marker is ignored and back()
                // stays valid.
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
    // Boxes include their left and top edges but not the right and bottom: x 10 with width 20
    // covers 10 to 29, so touching areas do not overlap.
    for (const ClickableArea& area : clickableAreas())
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) return area.rect;
    return nullptr;
}

Click LoadedGauge::click(int x, int y, uint32_t mouseFlags) {
    Click click{hitTest(x, y), 0};
    // A miss returns a null rect; an area without a handler returns its rect with result 0.
    if (click.rect == nullptr || click.rect->handler == nullptr) return click;
    click.result = callGauge([&] { return click.rect->handler(const_cast<MouseRect*>(click.rect), mouseFlags); });
    return click;
}

// Platform stand-ins.

void* LoadedGauge::loadLibrary(const char* name) {
    if (name == nullptr || !isPlainName(name)) return nullptr;
    std::filesystem::path file = options_.libraryDir / name;
    // A name without an extension gets .dll, as LoadLibraryA does.
    if (!file.has_extension()) file += ".dll";
    for (auto& [handle, library] : libraries_) {
        if (library.image->path() == file) {
            // A repeated load returns the same handle and only counts up; the entry point is not
            // called again.
            ++library.references;
            return reinterpret_cast<void*>(handle);
        }
    }
    // With an error code, a failing lookup reads as no such file and does not throw.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    try {
        auto image = PeImage::load(file, platformStandIn);
        callEntry(*image, kProcessAttach);
        // The image base serves as the handle, as on Windows.
        const uint32_t handle = image->base();
        libraries_[handle] = {std::move(image), 1};
        return reinterpret_cast<void*>(handle);
    } catch (const LoadError&) {
        return nullptr;  // as Windows: the load just fails
    }
}

// Only handles given out by loadLibrary and still loaded are known here; another handle or a null
// name gives null.
void* LoadedGauge::procAddress(void* library, const char* name) {
    auto found = libraries_.find(address(library));
    if (found == libraries_.end() || name == nullptr) return nullptr;
    return found->second.image->exportByName(name);
}

bool LoadedGauge::freeLibrary(void* library) {
    auto found = libraries_.find(address(library));
    if (found == libraries_.end()) return false;
    // After two loads the first free leaves one reference and the image stays. The last one runs
    // the detach entry before erase, because erasing destroys the image that holds that code.
    if (--found->second.references == 0) {
        callEntry(*found->second.image, kProcessDetach);
        libraries_.erase(found);
    }
    return true;
}

bool LoadedGauge::soundFileExists(const char* name) const {
    if (name == nullptr) return false;
    std::string path = name;
    // Gauges write Windows paths, while here only a forward slash separates directories.
    for (char& c : path)
        if (c == '\\') c = '/';
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace host
