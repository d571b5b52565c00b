#include "host/execution/service_table.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

#include "host/reader/host_imports.h"
#include "host/reader/text.h"
#include "host/execution/containment.h"
#include "host/execution/gauge_scope.h"
#include "host/execution/loaded_gauge.h"

namespace host {
namespace {

using std::uint32_t;

// No gauge uses a service's result: every service answers 0, as logged.
void log(const char* function, std::vector<uint32_t> args) {
    // The services call this before doing their work, so a call that then faults is still in the
    // gauge's log.
    GaugeScope::active().record({function, std::move(args), {}, 0});
}

// Host work done for gauge code must not throw into it: what goes wrong ends
// the gauge call as a fault of the gauge's ("called elementsUpdate: root
// element at 0x00000010 lies outside the image"). The jump out of gauge code
// happens after the exception is done with.
template <typename Work>
auto guarded(const char* function, Work&& work) -> decltype(work()) {
    std::string fault;
    try {
        return work();
    } catch (const std::exception& error) {
        fault = error.what();
    }
    // Host checks name the file first; the fault line names it already.
    const std::string& file = GaugeScope::active().name();
    // The extra 2 covers the colon and space: for a gauge named "a.gau", 7 characters go and
    // "a.gau: bad" becomes "bad".
    if (fault.starts_with(file + ": ")) fault.erase(0, file.size() + 2);
    // No value is returned after this, because faultFromHost leaves the gauge call for good.
    faultFromHost(std::string("called ") + function + ": " + fault);
}

// A table slot holds a plain function pointer with no room for a step, so each step gets an
// instance of its own.
template <Step step>
uint32_t HOST_CALL elements(ElementHeader* root) {
    // Indexed by the value of Step, so the order here must follow that enum.
    static constexpr const char* names[] = {"elementsQuery", "elementsInstall", "elementsInitialize", "elementsUpdate",
                                            "elementsGenerate", "elementsDraw", "elementsKill"};
    onHostStack([&] {
        log(names[static_cast<int>(step)], {address(root)});
        guarded(names[static_cast<int>(step)], [&] { GaugeScope::active().doElementWork(step, root, 0); });
    });
    return 0;
}

// For the two slots that take a second argument, since the signature must match what the gauge
// passes. Any step other than Install would be logged as elementsGenerate.
template <Step step>
uint32_t HOST_CALL elementsWithValue(ElementHeader* root, uint32_t hostValue) {
    const char* name = step == Step::Install ? "elementsInstall" : "elementsGenerate";
    onHostStack([&] {
        log(name, {address(root), hostValue});
        guarded(name, [&] { GaugeScope::active().doElementWork(step, root, hostValue); });
    });
    return 0;
}

uint32_t HOST_CALL mouseListInstall(MouseRect* list, void* header, uint32_t image) {
    onHostStack([&] {
        log("mouseListInstall", {address(list), address(header), image});
        // Only the list is acted on; the header and image arguments are just logged.
        guarded("mouseListInstall", [&] { GaugeScope::active().installMouseList(list); });
    });
    return 0;
}

uint32_t HOST_CALL mouseListInitialize(MouseRect* list, void* header) {
    onHostStack([&] { log("mouseListInitialize", {address(list), address(header)}); });
    return 0;
}

uint32_t HOST_CALL mouseListRemove(MouseRect* list, void* header) {
    onHostStack([&] {
        log("mouseListRemove", {address(list), address(header)});
        GaugeScope::active().removeMouseList(list);
    });
    return 0;
}

uint32_t HOST_CALL sendKeyEvent(uint32_t keyEvent, uint32_t value) {
    onHostStack([&] {
        // The runner finds key events by searching the log for this exact name and reads the event
        // and value as arguments 0 and 1, so neither the name nor the order may change alone.
        log("sendKeyEvent", {keyEvent, value});
        LoadedGauge& gauge = GaugeScope::active();
        // The handler is optional; without one the event is only logged.
        if (gauge.onKeyEvent) guarded("sendKeyEvent", [&] { gauge.onKeyEvent(keyEvent, value); });
    });
    return 0;
}

uint32_t HOST_CALL variableInitialize(ModuleVar* variable) {
    onHostStack([&] {
        log("variableInitialize", {address(variable)});
        guarded("variableInitialize", [&] { GaugeScope::active().initializeVariable(variable); });
    });
    return 0;
}

uint32_t HOST_CALL variableRefresh(ModuleVar* variable) {
    onHostStack([&] {
        log("variableRefresh", {address(variable)});
        guarded("variableRefresh", [&] { GaugeScope::active().refreshVariable(variable); });
    });
    return 0;
}

// A slot no gauge may call: its arguments are unknown, so it cannot even
// return safely; the call ends as a fault of the gauge's.
template <int slot>
[[noreturn]] void HOST_CALL unsupported() {
    onHostStack([] {
        faultFromHost("called panel service slot " + std::to_string(slot) + ", which this host does not offer");
    });
    // Control never comes back from the fault, so there is no return to gauge code here.
    __builtin_unreachable();
}

// Each slot gets its own instance of unsupported, so the fault can name the number of the slot
// that was called.
template <int... slots>
void fillUnsupported(PanelServices& table, std::integer_sequence<int, slots...>) {
    ((table.slots0[slots] = reinterpret_cast<void*>(&unsupported<slots>)), ...);
}

// Every slot without a service must be given an unsupported instance: the table starts zeroed, and
// a forgotten slot would send the gauge to address 0 instead of to a fault that names it. Slots 0
// to 23 are filled in one go, the single gaps 30, 35, 37 and 39 by hand.
PanelServices makeTable() {
    PanelServices table{};
    fillUnsupported(table, std::make_integer_sequence<int, 24>{});
    table.elementsQuery = elements<Step::Query>;
    table.elementsInstall = elementsWithValue<Step::Install>;
    table.elementsInitialize = elements<Step::Initialize>;
    table.elementsUpdate = elements<Step::Update>;
    table.elementsGenerate = elementsWithValue<Step::Generate>;
    table.elementsDraw = elements<Step::Draw>;
    table.slot30 = reinterpret_cast<void*>(&unsupported<30>);
    table.elementsKill = elements<Step::Kill>;
    table.mouseListInstall = mouseListInstall;
    table.mouseListInitialize = mouseListInitialize;
    table.mouseListRemove = mouseListRemove;
    table.slot35 = reinterpret_cast<void*>(&unsupported<35>);
    table.sendKeyEvent = sendKeyEvent;
    table.slot37 = reinterpret_cast<void*>(&unsupported<37>);
    table.variableInitialize = variableInitialize;
    table.slot39 = reinterpret_cast<void*>(&unsupported<39>);
    table.variableRefresh = variableRefresh;
    return table;
}

// Platform stand-ins.

// Text a gauge passes is read only where it lies inside the gauge's image.
std::string text(const char* function, const char* text) {
    // Null becomes empty text for the log. Callers test the pointer themselves, so null is not
    // looked up as if it were an empty name.
    if (text == nullptr) return {};
    return guarded(function, [&] { return GaugeScope::active().textArgument(text, "text"); });
}

void* HOST_CALL loadLibraryA(const char* name) {
    // Declared outside the lambda because the work runs on the host stack and its result must be
    // returned from here afterwards.
    void* library = nullptr;
    onHostStack([&] {
        LoadedGauge& gauge = GaugeScope::active();
        const std::string shown = text("LoadLibraryA", name);
        library = name != nullptr ? gauge.loadLibrary(shown) : nullptr;
        // Logged after the lookup, unlike the panel services, because the entry includes the
        // result.
        gauge.record({"LoadLibraryA", {}, shown, address(library)});
    });
    return library;
}

void* HOST_CALL getProcAddress(void* library, const char* name) {
    void* entry = nullptr;
    onHostStack([&] {
        LoadedGauge& gauge = GaugeScope::active();
        // Windows also accepts a small ordinal number in place of the name; here the value is
        // taken as a text address and goes through the same check as any other.
        const std::string shown = text("GetProcAddress", name);
        entry = name != nullptr ? gauge.procAddress(library, shown) : nullptr;
        gauge.record({"GetProcAddress", {address(library)}, shown, address(entry)});
    });
    return entry;
}

int HOST_CALL freeLibrary(void* library) {
    bool freed = false;
    onHostStack([&] {
        LoadedGauge& gauge = GaugeScope::active();
        freed = gauge.freeLibrary(library);
        // The bool is logged and returned as 1 or 0, the form a Windows BOOL takes.
        gauge.record({"FreeLibrary", {address(library)}, {}, freed});
    });
    return freed;
}

int HOST_CALL playSoundA(const char* name, void* module, uint32_t flags) {
    bool found = false;
    onHostStack([&] {
        LoadedGauge& gauge = GaugeScope::active();
        const std::string shown = text("PlaySoundA", name);
        // Nothing is played: the answer says only whether the named sound file exists, and the
        // module and flags are just logged.
        found = name != nullptr && gauge.soundFileExists(shown);
        gauge.record({"PlaySoundA", {address(module), flags}, shown, found});
    });
    return found;
}

// msvcrt's fmod uses the C calling convention.
double __attribute__((cdecl, force_align_arg_pointer)) crtFmod(double x, double y) { return __builtin_fmod(x, y); }

}  // namespace

// The table lies in a read-only page of its own: gauge code reaches it through
// ImportTable and must not be able to change where the host's services are.
PanelServices* serviceTable() {
    // Built once, on the first call, and then shared by all gauges for the life of the process. If
    // the mapping fails, the exception leaves the static unset and the next call tries again.
    static PanelServices* const table = [] {
        void* page = mmap(nullptr, sizeof(PanelServices), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) throw std::bad_alloc();
        // The table is complete before the page turns read-only; a later write to it would fault.
        auto* filled = new (page) PanelServices(makeTable());
        mprotect(page, sizeof(PanelServices), PROT_READ);
        return filled;
    }();
    return table;
}

void* platformStandIn(std::string_view dll, std::string_view function) {
    const auto import = hostImport(dll, function);
    // An import the host does not know gives nullptr, the answer an ImportResolver uses for
    // "none", on which MappedImage::map refuses the module.
    if (!import) return nullptr;
    switch (*import) {
        case HostImport::LoadLibraryA: return reinterpret_cast<void*>(&loadLibraryA);
        case HostImport::GetProcAddress: return reinterpret_cast<void*>(&getProcAddress);
        case HostImport::FreeLibrary: return reinterpret_cast<void*>(&freeLibrary);
        case HostImport::PlaySoundA: return reinterpret_cast<void*>(&playSoundA);
        case HostImport::Fmod: return reinterpret_cast<void*>(&crtFmod);
    }
    return nullptr;
}

}  // namespace host
