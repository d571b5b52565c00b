// One loaded gauge, as the panel host holds it: loads the file, drives it through its lifecycle,
// feeds its variables, answers its service calls and sends it clicks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/records.h"
#include "host/runner/call_log.h"
#include "host/runner/gauge_scope.h"
#include "host/reader/pe_image.h"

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
    int x = 0, y = 0, width = 0, height = 0;
};

struct Click {
    const MouseRect* rect = nullptr;  // the child area hit, or null
    std::int32_t result = 0;          // the handler's result
};

// The image record whose address the host puts into a version-610 root.
struct HostImage {
    std::uint32_t words[8]{};
};

class LoadedGauge {
public:
    struct Options {
        std::filesystem::path libraryDir;  // where LoadLibraryA looks; default: the gauge's directory
    };

    // Loads the file, calls its entry point, reads Linkage, writes the service
    // table into ImportTable and calls moduleInit. Throws LoadError.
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

    // Host variables, token → value. Packed-decimal radio tokens hold the
    // packed number (e.g. 0x1200 for code 1200).
    void set(std::uint32_t token, double value);
    double get(std::uint32_t token) const;
    static bool isPacked(std::uint32_t token);

    // Records.
    const PeImage& image() const { return *image_; }
    Linkage& linkage() const { return *linkage_; }
    ImportTable& importTable() const { return *importTable_; }
    std::uint32_t headerVersion() const { return *static_cast<std::uint32_t*>(header_); }
    void* header() const { return header_; }
    GaugeHeader& header800() const;        // only for version 800
    GaugeHeader610& header610() const;     // only for version 610
    ElementHeader* root() const;
    std::vector<ElementHeader*> elements() const;  // root first, depth first
    const ElementState& state(const ElementHeader* element) const;
    const MouseRect* mouseList() const;  // the header's list, or the one handed over by install
    const HostImage& hostImage() const { return hostImage_; }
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

    // Calls from the gauge into the host, in order.
    CallLog calls;
    // Called after each key event is logged; the workbench simulation hooks in here.
    std::function<void(std::uint32_t keyEvent, std::uint32_t value)> onKeyEvent;

    // Host side of the services (called by the service table and stand-ins).
    void doElementWork(Step step, ElementHeader* root, std::uint32_t hostValue);
    void installMouseList(MouseRect* list);
    void removeMouseList(MouseRect* list);
    void refreshVariable(ModuleVar& variable);
    void* loadLibrary(const char* name);
    void* procAddress(void* library, const char* name);
    bool freeLibrary(void* library);
    bool soundFileExists(const char* name) const;

    // A fault the host meets while gauge code calls it (a bad pointer handed to
    // a service) cannot unwind through gauge code: the service records it and
    // it is thrown once the gauge has returned.
    void recordFault(const std::string& message) {
        if (fault_.empty()) fault_ = message;
    }

private:
    template <typename Call>
    decltype(auto) callGauge(Call&& call) {
        if constexpr (std::is_void_v<decltype(call())>) {
            {
                GaugeScope scope(*this);
                call();
            }
            throwFault();
        } else {
            decltype(call()) result;
            {
                GaugeScope scope(*this);
                result = call();
            }
            throwFault();
            return result;
        }
    }
    void throwFault();
    void callEntry(const PeImage& image, std::uint32_t reason);
    void checkInImage(const void* pointer, std::size_t size, const char* what) const;
    void writeVariable(ModuleVar& variable) const;
    void bindVariables(ElementHeader* element);
    void runCallbacks(ElementHeader* element);
    std::uint32_t callRoutine(Step step, std::uint32_t hostValue);

    struct Library {
        std::unique_ptr<PeImage> image;
        int references = 0;
    };

    Options options_;
    std::unique_ptr<PeImage> image_;
    Linkage* linkage_ = nullptr;
    ImportTable* importTable_ = nullptr;
    void* header_ = nullptr;
    std::map<std::uint32_t, double> variables_;
    std::map<const ElementHeader*, ElementState> states_;
    MouseRect* installedMouseList_ = nullptr;
    HostImage hostImage_;
    std::map<std::uint32_t, Library> libraries_;  // by handle
    std::string fault_;
};

}  // namespace host
