// What a run tells is held against the file: the file's word stands, and where
// the run says otherwise (as a runner written over by its gauge could), the
// disagreement is said.
#include <gtest/gtest.h>

#include "host/execution/run_facts.h"
#include "host/runner/run_summary.h"
#include "support.h"

namespace {

struct Told {
    const char* what;
    const char* gauge;
    void (*alter)(host::RunFacts& facts);
    const char* disagreement;  // empty: none
};

const Told kTold[] = {
    {"the run as it was", "vorn_cowl_flap_switch", [](host::RunFacts&) {}, ""},
    {"another token for a record", "vorn_cowl_flap_switch", [](host::RunFacts& f) { f.variables[0].token = 7; },
     "the run read token 7 at header+0xc8, where the file holds 362"},
    {"a record outside the image", "vorn_cowl_flap_switch",
     [](host::RunFacts& f) { f.variables[1].fromHeader = 1 << 30; },
     "the run names a variable at header+0x40000000, outside the file's image"},
    {"a mouse list where the file has none", "vorn_cowl_flap_switch",
     [](host::RunFacts& f) { f.mouseList = 0x7fff0000; },
     "the mouse list the run names at image+0x7fff0000 does not read from the file"},
};

TEST(RunSummary, TheFilesWordStandsAndADisagreementIsSaid) {
    for (const Told& told : kTold) {
        SCOPED_TRACE(told.what);
        const host::PeFile file = host::PeFile::read(test::gaugePath(told.gauge));
        const host::ModuleView view(file);
        const host::GaugeRecords records = host::readGaugeRecords(view);
        host::RunFacts facts = host::runFacts(*test::load(told.gauge));
        const host::RunSummary honest = host::runSummary(view, records, facts);
        told.alter(facts);
        const host::RunSummary run = host::runSummary(view, records, facts);
        if (*told.disagreement == '\0') {
            EXPECT_TRUE(run.disagreements.empty()) << run.disagreements.front();
            continue;
        }
        ASSERT_EQ(run.disagreements.size(), 1u);
        EXPECT_TRUE(run.disagreements[0].starts_with(told.disagreement)) << run.disagreements[0];
        // What the file holds is shown as it is; what the run made up is not.
        EXPECT_EQ(run.json["variables"][0], honest.json["variables"][0]);
        EXPECT_LE(run.json["variables"].size(), honest.json["variables"].size());
        EXPECT_FALSE(run.json.contains("mouseRects"));
    }
}

}  // namespace
