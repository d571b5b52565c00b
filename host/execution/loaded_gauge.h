// One loaded gauge, as the panel host holds it: loads the file, drives it through its lifecycle,
// feeds its variables, answers its service calls and sends it clicks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/records.h"
#include "host/runner/call_log.h"
#include "host/execution/gauge_scope.h"
#include "host/execution/containment.h"
#include "host/execution/mapped_image.h"
#include "host/runner/variables.h"

namespace host {

// The steps of the host's lifecycle; service codes are 2·step before a step and
// 2·step + 1 after it.
enum class Step : std::uint32_t { Query, Install, Initialize, Update, Generate, Draw, Kill };

// What the element's callbacks last returned (or its variable, where it has no
// callback): an icon's frame value, a needle's value, a strip's x and y.
struct ElementState {
    double value = 0;
    double x = 0;
    double y = 0;
};

// A clickable child area with its box in gauge pixels.
struct ClickableArea {
    const MouseRect* rect = nullptr;
    std::int64_t x = 0, y = 0, width = 0, height = 0;  // nested parents can add up past 32 bits

    bool contains(std::int64_t px, std::int64_t py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct Click {
    const MouseRect* rect = nullptr;  // the child area hit, or null
    std::int32_t result = 0;          // the handler's result
};

// The image record whose address the host puts into a version-610 root.
struct HostImage {
    std::uint32_t words[8]{};
};

struct GaugeOptions {
    std::filesystem::path libraryDir;           // where LoadLibraryA looks; default: the gauge's directory
    std::shared_ptr<Variables> variables = {};  // the panel's; default: the gauge's own
};

class LoadedGauge {
public:
    using Options = GaugeOptions;

    // Reads the file, refusing it (LoadError) unless its records read cleanly,
    // maps it, calls its entry point, reads Linkage, writes the service table
    // into ImportTable and calls moduleInit. Every call into the gauge's code is
    // contained: a fault or hang stops the gauge and throws GaugeFault, and every
    // later call throws the same.
    explicit LoadedGauge(const std::filesystem::path& file, Options options = {});
    ~LoadedGauge();
    LoadedGauge(const LoadedGauge&) = delete;
    LoadedGauge& operator=(const LoadedGauge&) = delete;

    // Lifecycle. start = query, install, initialize; tick = update, draw.
    void runStep(Step step, std::uint32_t hostValue = 0);
    void start();
    void tick();
    void stop();
    void sendServiceCode(std::uint32_t code);  // straight to the GaugeCallback

    // Host variables, token → value, shared with the panel. Packed-decimal radio
    // tokens hold the packed number (e.g. 0x1200 for code 1200).
    void set(std::uint32_t token, double value) { variables_->set(token, value); }
    double get(std::uint32_t token) const { return variables_->get(token); }
    static bool isPacked(std::uint32_t token);

    // Records.
    const MappedImage& image() const { return *image_; }
    const std::string& name() const { return image_->name(); }  // the file as given
    Linkage& linkage() const { return *linkage_; }
    ImportTable& importTable() const { return *importTable_; }
    std::uint32_t headerVersion() const { return *static_cast<std::uint32_t*>(header_); }
    std::string headerName() const;  // the gauge's name as its header gives it
    void* header() const { return header_; }
    GaugeHeader& header800() const;        // only for version 800
    GaugeHeader610& header610() const;     // only for version 610
    ElementHeader* root() const;
    std::vector<ElementHeader*> elements() const;  // root first, depth first
    // The variables the element binds, which the host writes at each update.
    std::vector<ModuleVar*> boundVariables(const ElementHeader* element) const;
    const ElementState& state(const ElementHeader* element) const;
    const MouseRect* mouseList() const;  // the header's list, or the one handed over by install
    const HostImage& hostImage() const { return *hostImage_; }
    std::size_t loadedLibraries() const { return libraries_.size(); }

    // A record the host reads through a gauge pointer: checked to lie inside
    // the image, so a bad record gives a clear error instead of a crash.
    template <typename T>
    T& checked(T* pointer, const char* what) const {
        checkInImage(pointer, sizeof(T), what);
        return *pointer;
    }
    template <typename T>
    T& checked(const void* pointer, const char* what) const {
        return checked(static_cast<T*>(const_cast<void*>(pointer)), what);
    }

    // Mouse.
    std::vector<ClickableArea> clickableAreas() const;  // in list order
    const MouseRect* hitTest(int x, int y) const;
    Click click(int x, int y, std::uint32_t mouseFlags = 0);

    // Calls from the gauge into the host, in order: the most recent ones (a
    // gauge runs for hours; reports need only what a step or click called).
    CallLog calls;
    static constexpr std::size_t kCallsKept = 4096;
    void record(HostCall call);
    std::uint64_t callsMade() const { return callsMade_; }  // in all, including those no longer kept

    // The tokens the gauge reads: those its elements bind and the free-standing
    // ones it has had initialized or refreshed so far.
    std::set<std::uint32_t> tokensRead() const;
    // The free-standing variables it has had initialized or refreshed, in the order first met.
    const std::vector<ModuleVar*>& freeStandingVariables() const { return freeStanding_; }
    // Called after each key event is logged; the workbench simulation hooks in here.
    std::function<void(std::uint32_t keyEvent, std::uint32_t value)> onKeyEvent;

    // Host side of the services (called by the service table and stand-ins).
    void doElementWork(Step step, ElementHeader* root, std::uint32_t hostValue);
    void installMouseList(MouseRect* list);
    void removeMouseList(MouseRect* list);
    void initializeVariable(ModuleVar* variable);
    void refreshVariable(ModuleVar* variable);
    void* loadLibrary(const std::string& name);
    void* procAddress(void* library, const std::string& name);
    bool freeLibrary(void* library);
    bool soundFileExists(const std::string& name) const;

    // Text a gauge hands the host, checked to lie in its image.
    std::string textArgument(const char* text, const char* what) const;

    // The fault that stopped the gauge; empty while it runs.
    const std::string& fault() const { return fault_; }

private:
    CallResult call(const char* kind, const void* function, std::initializer_list<std::uint32_t> args,
                    bool returnsDouble = false);
    void callEntry(const MappedImage& image, std::uint32_t reason);
    void checkInImage(const void* pointer, std::size_t size, const char* what) const;
    void checkWritable(void* pointer, std::size_t size, const char* what) const;
    void writeVariable(ModuleVar& variable) const;
    void runCallbacks(ElementHeader* element);
    double callback(const char* kind, const void* function, const void* argument, double otherwise);

    struct Library {
        std::unique_ptr<MappedImage> image;
        int references = 0;
    };

    Options options_;
    std::unique_ptr<MappedImage> image_;
    Linkage* linkage_ = nullptr;
    ImportTable* importTable_ = nullptr;
    void* header_ = nullptr;
    std::shared_ptr<Variables> variables_;
    std::map<const ElementHeader*, ElementState> states_;
    MouseRect* installedMouseList_ = nullptr;
    HostImage* hostImage_;  // a page of its own, so a stray write through it hits nothing of the host's
    std::map<std::uint32_t, Library> libraries_;  // by handle
    std::string fault_;
    std::uint64_t callsMade_ = 0;
    std::vector<ModuleVar*> freeStanding_;
};

}  // namespace host
