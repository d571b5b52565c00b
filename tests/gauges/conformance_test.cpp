// Each shipped plug-in's records, imports, exports and bitmaps against its
// expectation file in expected/, written from the gauge's definition: as read
// from the file, plus what one start and tick tell (its free-standing
// variables, and a radio's handed-over mouse list).
#include <fstream>

#include <gtest/gtest.h>

#include "host/execution/run_facts.h"
#include "host/reader/gauge_summary.h"
#include "host/runner/run_summary.h"
#include "support.h"

namespace {

using json = nlohmann::ordered_json;

std::vector<std::string> expectedGauges() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(EXPECTATION_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Conformance : public testing::TestWithParam<std::string> {};

TEST_P(Conformance, RecordsMatchTheDefinition) {
    const std::string name = GetParam();
    std::ifstream in(std::filesystem::path(EXPECTATION_DIR) / (name + ".json"));
    const json expected = json::parse(in);
    const host::PeFile file = host::PeFile::read(test::gaugePath(name));
    const host::ModuleView view(file);
    const host::GaugeRecords records = host::readGaugeRecords(view);
    json actual = host::moduleSummary(view, records);
    auto gauge = test::load(name);
    const host::RunSummary run = host::runSummary(view, records, host::runFacts(*gauge));
    EXPECT_TRUE(run.disagreements.empty()) << run.disagreements.front();
    actual.update(run.json);
    // Compare as unordered JSON so key order in the expectation files is free.
    const auto difference = nlohmann::json::diff(nlohmann::json(actual), nlohmann::json(expected));
    EXPECT_TRUE(difference.empty()) << "differences (patch from actual to expected):\n" << difference.dump(1);
}

INSTANTIATE_TEST_SUITE_P(Gauges, Conformance, testing::ValuesIn(expectedGauges()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
