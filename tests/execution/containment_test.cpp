// Gauge code that faults, hangs or hands the host a bad pointer is stopped and
// reported in one line (file, kind of call, image offset, what happened); it
// never takes the workbench down, and other gauges go on. A file whose records
// do not read cleanly runs nothing at all.
#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "host/execution/containment.h"
#include "support.h"

namespace {

using host::GaugeFault;
using host::LoadedGauge;

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(FIXTURE_DIR) / (name + ".gau");
}

std::unique_ptr<LoadedGauge> loadFixture(const std::string& name) {
    return std::make_unique<LoadedGauge>(fixture(name), LoadedGauge::Options{test::emptyDir()});
}

class Containment : public testing::Test {
protected:
    void SetUp() override { host::setWatchdogLimit(std::chrono::milliseconds(200)); }
    void TearDown() override { host::setWatchdogLimit(std::chrono::milliseconds(2000)); }
};

enum class Action { Tick, Click };

struct Case {
    const char* fixture;
    Action action;
    const char* call;  // what the report names
    const char* what;  // and what happened
};

const Case kCases[] = {
    {"broken_null_read", Action::Tick, "icon update callback at image+0x", "faulted (SIGSEGV reading 0x00000000"},
    {"broken_readonly_write", Action::Tick, "icon update callback at image+0x", "faulted (SIGSEGV writing image+0x"},
    {"broken_illegal_handler", Action::Click, "mouse handler at image+0x", "faulted (SIGILL, an illegal instruction"},
    {"broken_endless_update", Action::Tick, "gauge callback (code 6) at image+0x", "did not return within 0.2 s"},
    // Mostly in the host's own code when the watchdog looks: it is cut only once caught in the gauge's.
    {"broken_busy_service", Action::Tick, "gauge callback (code 6) at image+0x", "did not return within 0.2 s"},
    {"broken_wild_service", Action::Tick, "gauge callback (code 6) at image+0x",
     "called variableRefresh: variable at 0x12345678 lies outside the image"},
    {"broken_unknown_service", Action::Tick, "gauge callback (code 6) at image+0x",
     "called panel service slot 12, which this host does not offer"},
};

void act(LoadedGauge& gauge, Action action) {
    if (action == Action::Tick)
        gauge.tick();
    else
        gauge.click(40, 60);
}

TEST_F(Containment, AFaultingGaugeIsReportedAndStoppedWhileTheOthersGoOn) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fixture);
        auto healthy = test::load("qelt_bat_mstr");
        auto broken = loadFixture(c.fixture);
        healthy->start();
        broken->start();
        std::string report;
        try {
            act(*broken, c.action);
            FAIL() << "the fault went unnoticed";
        } catch (const GaugeFault& fault) {
            report = fault.what();
        }
        EXPECT_TRUE(report.starts_with(fixture(c.fixture).string() + ": " + c.call)) << report;
        EXPECT_NE(report.find(c.what), std::string::npos) << report;
        EXPECT_EQ(report.find('\n'), std::string::npos) << report;
        EXPECT_EQ(broken->fault(), report);

        // Stopped: nothing of it runs again, and every call says why.
        EXPECT_THROW(
            try { broken->tick(); } catch (const GaugeFault& again) {
                EXPECT_EQ(std::string(again.what()), report);
                throw;
            },
            GaugeFault);

        // The other gauge is untouched: its click still sends its event and its lever still follows.
        healthy->calls.clear();
        EXPECT_NE(healthy->click(40, 60).rect, nullptr);
        EXPECT_EQ(test::keyEvents(healthy->calls), (test::KeyEvents{{66241, 0}}));
        healthy->set(364, 1);
        healthy->tick();
        EXPECT_EQ(healthy->state(healthy->elements()[1]).value, 1.0);
    }
}

// The first-generation routines hand the host whatever the root slot holds; a
// bad root ends the routine's call as the gauge's fault, not in host code.
TEST_F(Containment, ABadPointerHandedToAServiceIsTheGaugesFault) {
    auto gauge = test::load("qelt_bat_mstr");
    *gauge->header800().rootSlot = reinterpret_cast<ElementHeader*>(0x10);
    try {
        gauge->runStep(host::Step::Query);
        FAIL() << "the bad root went unnoticed";
    } catch (const GaugeFault& fault) {
        EXPECT_NE(std::string(fault.what()).find(
                      "query routine at image+0x103c called elementsQuery: root element at 0x00000010 lies "
                      "outside the image"),
                  std::string::npos)
            << fault.what();
    }
    EXPECT_THROW(gauge->runStep(host::Step::Query), GaugeFault);
}

// The flags and control words the host runs with, read where the host is.
struct MachineState {
    std::uint32_t flags = 0;
    std::uint32_t mxcsr = 0;
    std::uint16_t fpuControl = 0;
};

MachineState machineState() {
    MachineState state;
    asm volatile("pushfl\n\tpopl %0\n\tstmxcsr %1\n\tfnstcw %2"
                 : "=r"(state.flags), "=m"(state.mxcsr), "=m"(state.fpuControl));
    return state;
}

constexpr std::uint32_t kDirectionFlag = 0x400, kAlignmentCheckFlag = 0x40000;

// Gauge code may leave the direction flag set (string operations in host code would then run backwards through
// its heap), alignment checking on, and FPU and SSE exceptions unmasked: host code it calls, and the host after
// it returns, run with the host's own.
TEST_F(Containment, HostCodeRunsWithItsOwnFlagsAndControlWords) {
    auto gauge = loadFixture("broken_dirty_flags");
    gauge->start();
    const MachineState host = machineState();
    MachineState inService;
    gauge->onKeyEvent = [&](std::uint32_t, std::uint32_t) { inService = machineState(); };
    gauge->tick();
    ASSERT_EQ(test::keyEvents(gauge->calls).size(), 1u);
    for (const MachineState& seen : {inService, machineState()}) {
        EXPECT_EQ(seen.flags & (kDirectionFlag | kAlignmentCheckFlag), 0u);
        EXPECT_EQ(seen.mxcsr, host.mxcsr);
        EXPECT_EQ(seen.fpuControl, host.fpuControl);
    }
}

// Gauge code can reach the words the C library keeps for the host's thread through %gs (the thread pointer,
// the stack and pointer guards): host code it calls, the host after it and the host stopping it at a fault find
// them as they were.
TEST_F(Containment, HostCodeFindsItsThreadsOwnWords) {
    auto gauge = loadFixture("broken_thread_words");
    gauge->start();
    const pthread_t self = pthread_self();
    pthread_t inService{};
    gauge->onKeyEvent = [&](std::uint32_t, std::uint32_t) { inService = pthread_self(); };
    try {
        gauge->tick();
        FAIL() << "the write through a null pointer went unnoticed";
    } catch (const GaugeFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("gauge callback (code 10)"), std::string::npos) << fault.what();
    }
    ASSERT_EQ(test::keyEvents(gauge->calls).size(), 1u);
    EXPECT_EQ(inService, self);
    EXPECT_EQ(pthread_self(), self);
    EXPECT_THROW(throw std::runtime_error("the unwinder still finds its way"), std::runtime_error);
}

// Refused before any of its code runs, with one line naming the record, field and address.
TEST_F(Containment, AFileWhoseRecordsDoNotReadRunsNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"broken_outside_record", ": static image at 0x"},
        {"broken_outside_record", "(children[0]): element at 0x00000010 lies outside the image"},
        {"broken_refusing_entry", ": library entry refused to load"},
    };
    for (const auto& [name, words] : cases) {
        try {
            loadFixture(name);
            FAIL() << name << " loaded";
        } catch (const host::LoadError& error) {
            EXPECT_NE(std::string(error.what()).find(words), std::string::npos) << error.what();
        }
    }
}

}  // namespace
