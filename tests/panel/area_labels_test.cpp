// The labels of the click areas (render --areas): on the sample panel and on
// every gauge alone, each names its area's key event, lies inside the picture
// and overlaps no other label, so every one can be read.
#include <gtest/gtest.h>

#include "host/panel/area_overlay.h"
#include "host/panel/panel_layout.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() || text.ends_with('.') ? "" : " ") + line;
    return text;
}

void expectReadable(host::Panel& panel, const std::string& shown) {
    SCOPED_TRACE(shown);
    const std::vector<host::PlacedLabel> labels = host::labelAreas(panel);
    const host::Box picture{0, 0, panel.width(), panel.height()};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const host::PlacedLabel& label = labels[i];
        const std::string text = joined(label.lines);
        EXPECT_TRUE(text == "no key event" || host::findKeyEvent(std::string_view(text)) != nullptr) << text;
        EXPECT_TRUE(label.box.inside(picture)) << text;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(label.box.overlaps(labels[j].box)) << text << " over " << joined(labels[j].lines);
    }
}

TEST(AreaLabels, EveryLabelCanBeReadOnThePanelAndOnEachGaugeAlone) {
    std::vector<host::GaugeSize> sizes;
    for (const fs::path& file : host::gaugeFiles({GAUGE_DIR})) {
        sizes.push_back(host::measureGauge(file));
        host::Panel alone(file, {test::emptyDir()});
        expectReadable(alone, file.stem().string());
    }
    host::Panel panel(host::sampleConfig(sizes), {GAUGE_DIR}, {test::emptyDir()});
    expectReadable(panel, "the sample panel");
    // Where an area is large enough, its label sits inside it: every switch's and lever's.
    for (const host::PlacedLabel& label : host::labelAreas(panel)) {
        const bool roomy = label.target.width >= 46 && label.target.height >= 46;
        EXPECT_TRUE(!roomy || label.box.inside(label.target)) << joined(label.lines);
    }
}

}  // namespace
