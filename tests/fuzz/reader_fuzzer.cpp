// libFuzzer target over the static reader: any bytes go through what
// `panelhost info --json` and `panelhost lint` do with a file (the PE image,
// its relocations, imports, exports and resources, every record reached from
// Linkage, every check, the description and its JSON text). A LoadError is the
// clean answer to a bad file; anything else that escapes, a sanitizer report,
// a hang or a greedy input is a finding.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "host/checks/checks.h"
#include "host/reader/gauge_summary.h"
#include "host/reader/gauge_records.h"
#include "host/reader/pe_file.h"

namespace {

// What one input may hold at once. libFuzzer's -malloc_limit_mb sees one
// allocation at a time; this sees them all, so a file read in many small
// pieces cannot take more either.
constexpr std::size_t kMemoryBudget = 64u << 20;

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> ceiling{SIZE_MAX};  // liveBytes may reach this during an input

void onMalloc(const volatile void*, std::size_t size) {
    if (liveBytes += size; liveBytes > ceiling) {
        std::fprintf(stderr, "==reader_fuzzer: greedy input: holds more than %zu MiB at once\n", kMemoryBudget >> 20);
        __builtin_trap();
    }
}

void onFree(const volatile void* pointer) {
    liveBytes -= __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
}

void describe(std::span<const std::uint8_t> bytes) {
    try {
        const host::PeFile file = host::PeFile::parse("input.gau", bytes);
        // The checks never throw for anything a file holds.
        static_cast<void>(host::lintModule(file));
        const host::ModuleView view(file);
        const host::GaugeRecords records = host::readGaugeRecords(view);
        static_cast<void>(host::moduleSummary(view, records).dump(2));
    } catch (const host::LoadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ceiling = liveBytes + kMemoryBudget;
    describe(std::span(data, size));
    ceiling = SIZE_MAX;
    return 0;
}
